// Renames beside a store file that never replace anything: whether a name is taken, and the rename.
#pragma once

#include <string>

namespace orvane {

// Whether anything is at `path`, a link that leads nowhere included. A path that cannot be looked
// at counts as taken.
bool Exists(const std::string& path);

// Renames `from` to `to` unless `to` exists; errno says why it did not.
bool RenameNew(const std::string& from, const std::string& to);

}  // namespace orvane
