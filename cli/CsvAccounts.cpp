// A small RFC 4180 reader: records of fields, each record with its first line.
#include "cli/CsvAccounts.h"

#include <algorithm>
#include <optional>

#include "platform/Utf8.h"

namespace orvane {

namespace {

// One record as split from the text: the line it starts on and its fields as raw bytes, not yet
// checked as UTF-8. A quoted line break can make it span more than one line.
struct Record {
    std::size_t line;
    std::vector<std::string> fields;
};

// Past the line end that closes a record gone wrong, so that the reading goes on with the next.
void SkipRestOfLine(std::string_view text, std::size_t& i, std::size_t& line) {
    while (i < text.size() && text[i] != '\n') ++i;
    // A line end is passed and counted only when one is found. At the end of the text `i` stays at
    // its size, which stops the loop in SplitRecords.
    if (i < text.size()) {
        ++i;
        ++line;
    }
}

// A lone CR is no record end, so it stays among an unquoted field's bytes. The end of the text
// also ends a record.
bool AtRecordEnd(std::string_view text, std::size_t i) {
    return i >= text.size() || text[i] == '\n' ||
           (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

// Splits the whole text into records; a record whose form is wrong becomes a fault naming the
// line it was found on, and the reading goes on at the next line.
std::vector<Record> SplitRecords(std::string_view text, std::vector<CsvFault>& faults) {
    std::vector<Record> records;
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        // The record takes the line it starts on, before any quoted line break moves `line` on.
        Record record{line, {}};
        bool wrong = false;
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        // Everything after the quote is inside it: nothing more can be read.
                        faults.push_back({opened, u"a quoted field is not closed."});
                        // The records split so far are kept; only what follows the open quote is
                        // lost.
                        return records;
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        // A doubled quote stands for one quote, so `"a""b"` reads as a"b.
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // Line breaks inside quotes are still counted, so later records and faults
                    // carry their true lines.
                    if (c == '\n') ++line;
                    field.push_back(c);
                }
                // After a closing quote only a comma, a record end or the end of the text may
                // follow.
                if (i < text.size() && text[i] != ',' && !AtRecordEnd(text, i)) {
                    faults.push_back({line, u"a quoted field goes on after its closing quote."});
                    wrong = true;
                    break;
                }
            } else {
                while (i < text.size() && text[i] != ',' && !AtRecordEnd(text, i)) {
                    if (text[i] == '"') break;
                    field.push_back(text[i++]);
                }
                if (i < text.size() && text[i] == '"') {
                    faults.push_back({line, u"a field that is not quoted holds a quote."});
                    wrong = true;
                    break;
                }
            }
            // Empty fields count too: `a,` gives the two fields "a" and "".
            record.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // The faulty record is dropped and the reading resumes after the next line end from where
        // the fault was found.
        if (wrong) {
            SkipRestOfLine(text, i, line);
            continue;
        }
        // A CR reaches here only when an LF follows, since AtRecordEnd accepts no lone CR.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') {
            ++i;
            ++line;
        }
        records.push_back(std::move(record));
    }
    // An editor's empty line after the last line end.
    if (records.size() > 1 && records.back().fields == std::vector<std::string>{""}) {
        records.pop_back();
    }
    return records;
}

}  // namespace

CsvRead ReadCsvAccounts(std::string_view bytes) {
    // The three bytes of the UTF-8 byte-order mark.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    CsvRead read;
    const std::vector<Record> records = SplitRecords(bytes, read.faults);

    std::size_t first = 0;
    if (!records.empty() && records[0].line == 1) {
        first = 1;
        if (records[0].fields != std::vector<std::string>{"login", "password"}) {
            read.faults.push_back({1, u"the first line must be the header login,password."});
        }
    } else if (read.faults.empty() || read.faults.front().line != 1) {
        read.faults.push_back({1, u"the first line must be the header login,password."});
    }
    // `first` is 1 only when there are records, so the count never goes below zero.
    read.accounts.reserve(records.size() - std::min(records.size(), first));
    for (std::size_t r = first; r < records.size(); ++r) {
        const Record& record = records[r];
        if (record.fields.size() != 2) {
            read.faults.push_back(
                {record.line, u"a row must have two fields, login and password."});
            continue;
        }
        std::optional<std::u16string> login = FromUtf8(record.fields[0], Utf8Mode::Text);
        std::optional<std::u16string> password = FromUtf8(record.fields[1], Utf8Mode::Text);
        if (!login || !password) {
            read.faults.push_back({record.line, u"the row is not UTF-8 text."});
            continue;
        }
        read.accounts.push_back({record.line, std::move(*login), std::move(*password)});
    }
    // The stable sort keeps the order in which faults were found within one line, while merging
    // split faults and row faults by line.
    std::stable_sort(read.faults.begin(), read.faults.end(),
                     [](const CsvFault& a, const CsvFault& b) { return a.line < b.line; });
    return read;
}

}  // namespace orvane
