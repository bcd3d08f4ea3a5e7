// Key paths split and joined, and the statements on reg_keys.
#include "platform/linux/KeyRows.h"

#include <utility>

#include "platform/Utf8.h"
#include "platform/linux/SqliteStatement.h"
#include "platform/linux/StoreStatus.h"

namespace orvane {

namespace {

// The root key is the empty path, so a child of the root is its bare name: "" and "A" give "A",
// while "A" and "B" give "A\B".
std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '\\' + name;
}

// Any one row naming `path` as its parent is enough. SQLITE_DONE means there is none, which is
// still kRegOk with `hasSubkeys` false; any other step result becomes its status.
RegStatus HasSubkeys(sqlite3* db, const std::string& path, bool& hasSubkeys) {
    Statement find(db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    const int status = find.Step();
    hasSubkeys = status == SQLITE_ROW;
    return status == SQLITE_ROW || status == SQLITE_DONE ? kRegOk : StatusOf(status);
}

}  // namespace

std::optional<std::vector<std::string>> SplitPath(const std::u16string& path) {
    // Converted strictly, so a path holding a lone surrogate is invalid rather than stored with
    // altered text.
    std::optional<std::string> text = ToUtf8(path, Utf8Mode::Text);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (text->empty()) {
        return names;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text->find('\\', start);
        // On the last name `end` is npos, and substr clamps the count to the rest of the text.
        // "A\B" gives "A" and then "B"; "A\" gives an empty second name and fails.
        std::string name = text->substr(start, end - start);
        if (name.empty()) {
            return std::nullopt;
        }
        names.push_back(std::move(name));
        if (end == std::string::npos) {
            return names;
        }
        start = end + 1;
    }
}

std::string JoinedPath(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path = ChildPath(path, name);
    return path;
}

// Hands back the path as the row holds it, not as asked. CreateMissingKeys builds each later name
// on it, and DeleteKeyRows deletes by it.
RegStatus FindKey(sqlite3* db, const std::string& path, std::string& stored) {
    Statement find(db, "SELECT path FROM reg_keys WHERE path = ?1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    if (const RegStatus found = StepToRow(find); found != kRegOk) {
        return found;
    }
    const auto* text = sqlite3_column_text(find.get(), 0);
    const int length = sqlite3_column_bytes(find.get(), 0);
    // A NULL path column comes back as the empty string.
    stored = text == nullptr ? std::string()
                             : std::string(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(length));
    return kRegOk;
}

RegStatus CreateMissingKeys(sqlite3* db, const std::vector<std::string>& names,
                            std::string& stored) {
    stored.clear();
    // Walks down from the root, each wanted path built on the stored spelling of its parent. So a
    // new row's parent column matches its parent's row exactly. An empty `names` leaves `stored`
    // empty, which is the root.
    for (const std::string& name : names) {
        const std::string wanted = ChildPath(stored, name);
        std::string existing;
        const RegStatus found = FindKey(db, wanted, existing);
        if (found == kRegOk) {
            stored = std::move(existing);
            continue;
        }
        if (found != kRegNotFound) {
            return found;
        }
        Statement insert(db, "INSERT INTO reg_keys (path, parent) VALUES (?1, ?2)");
        // Any failure to bind or insert is reported as kRegCannotWrite, whatever SQLite's own
        // error was.
        if (!insert.Bind(1, wanted) || !insert.Bind(2, stored) || insert.Step() != SQLITE_DONE) {
            return kRegCannotWrite;
        }
        stored = wanted;
    }
    return kRegOk;
}

RegStatus DeleteKeyRows(sqlite3* db, const std::vector<std::string>& names) {
    std::string stored;
    if (const RegStatus found = FindKey(db, JoinedPath(names), stored); found != kRegOk) {
        return found;
    }
    bool hasSubkeys = true;
    if (const RegStatus status = HasSubkeys(db, stored, hasSubkeys); status != kRegOk) {
        return status;
    }
    // A key that still holds keys is refused as kRegAccessDenied, and nothing is deleted.
    if (hasSubkeys) {
        return kRegAccessDenied;
    }
    Statement values(db, "DELETE FROM reg_values WHERE key = ?1");
    Statement keys(db, "DELETE FROM reg_keys WHERE path = ?1");
    // The values go before the key row, and both are matched by the stored spelling found above.
    if (!values.Bind(1, stored) || values.Step() != SQLITE_DONE || !keys.Bind(1, stored) ||
        keys.Step() != SQLITE_DONE) {
        return kRegCannotWrite;
    }
    return kRegOk;
}

}  // namespace orvane
