// A small RFC 4180 reader: records of fields, each record with its first line.
#include "cli/CsvAccounts.h"

#include <optional>

#include "cli/Utf8Text.h"

namespace orvane {

namespace {

struct Record {
    std::size_t line;
    std::vector<std::string> fields;
};

// Splits the whole text into records; a fault names the line it was found on.
std::variant<std::vector<Record>, CsvFault> SplitRecords(std::string_view text) {
    std::vector<Record> records;
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        Record record{line, {}};
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        return CsvFault{opened, u"a quoted field is not closed."};
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    field.push_back(c);
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    return CsvFault{line, u"a quoted field goes on after its closing quote."};
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    if (text[i] == '"') {
                        return CsvFault{line, u"a field that is not quoted holds a quote."};
                    }
                    field.push_back(text[i++]);
                }
            }
            record.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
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

std::variant<std::vector<CsvAccount>, CsvFault> ReadCsvAccounts(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    auto split = SplitRecords(bytes);
    if (auto* fault = std::get_if<CsvFault>(&split)) return *fault;
    const std::vector<Record>& records = std::get<std::vector<Record>>(split);

    if (records.empty() || records[0].fields != std::vector<std::string>{"login", "password"}) {
        return CsvFault{1, u"the first line must be the header login,password."};
    }
    std::vector<CsvAccount> accounts;
    accounts.reserve(records.size() - 1);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        if (record.fields.size() != 2) {
            return CsvFault{record.line, u"a row must have two fields, login and password."};
        }
        std::optional<std::u16string> login = DecodeUtf8(record.fields[0]);
        std::optional<std::u16string> password = DecodeUtf8(record.fields[1]);
        if (!login || !password) return CsvFault{record.line, u"the row is not UTF-8 text."};
        accounts.push_back({record.line, std::move(*login), std::move(*password)});
    }
    return accounts;
}

}  // namespace orvane
