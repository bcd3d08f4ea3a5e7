// A damaged store file set aside beside itself, with the files SQLite keeps beside it.
#pragma once

#include <string>

namespace orvane {

// Where `target` goes: <target>.damaged, else <target>.damaged.2, .3, ..., the first name at which
// neither a file nor any of its companions (-journal, -wal, -shm) exists.
std::string SetAsidePath(const std::string& target);

// Renames `from` and its companions to `to` and theirs, never replacing anything. The companions
// go first and the file last, so that a failure part way is undone whole: false then, with
// everything back in its place and `error` the errno of the rename that failed.
bool MoveWithCompanions(const std::string& from, const std::string& to, int& error);

}  // namespace orvane
