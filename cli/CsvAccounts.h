// The accounts of a CSV file (RFC 4180) as the import reads them, each with the line it starts on.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane {

struct CsvAccount {
    std::size_t line;  // where the row starts, counting from 1 (the header is line 1)
    std::u16string login;
    std::u16string password;
};

struct CsvFault {
    std::size_t line;
    std::u16string text;
};

// Reads `bytes`: UTF-8, an optional byte-order mark, records ended by CR LF or LF (the last one
// may lack it), fields quoted or not, a quote inside a quoted field doubled. The first record
// must be the header `login,password`; every other one must have exactly two fields. A blank
// last line is no record. Checks only the form: the accounts' own rules are the caller's.
std::variant<std::vector<CsvAccount>, CsvFault> ReadCsvAccounts(std::string_view bytes);

}  // namespace orvane
