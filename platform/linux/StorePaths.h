// Where the SQLite store keeps each root's database file.
#pragma once

#include <string>

namespace orvane {

// Full paths of the two store files; when set and not empty they replace the defaults below.
inline constexpr char kUserStoreVariable[] = "ORVANE_USER_STORE";
inline constexpr char kMachineStoreVariable[] = "ORVANE_MACHINE_STORE";

// $ORVANE_USER_STORE, else $XDG_CONFIG_HOME/orvane/user.db when XDG_CONFIG_HOME is an absolute
// path, else ~/.config/orvane/user.db. Empty when no home folder can be found.
std::string UserStorePath();

// $ORVANE_MACHINE_STORE, else /etc/orvane/machine.db.
std::string MachineStorePath();

}  // namespace orvane
