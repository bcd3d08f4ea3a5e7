// The accounts of a CSV file (RFC 4180) as the import reads them, each with the line it starts on.
#pragma once

#include <string>
#include <string_view>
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

// The rows that read, and every fault of the file's form, in the order of their lines.
struct CsvRead {
    std::vector<CsvAccount> accounts;
    std::vector<CsvFault> faults;
};

// Reads `bytes`: UTF-8, an optional byte-order mark, records ended by CR LF or LF (the last one
// may lack it), fields quoted or not, a quote inside a quoted field doubled. The first record
// must be the header `login,password`; every other one must have exactly two fields. A blank
// last line is no record. A record gone wrong is a fault and the reading goes on at the next
// line; a quote never closed ends it. Checks only the form: the accounts' own rules are the
// caller's.
CsvRead ReadCsvAccounts(std::string_view bytes);

}  // namespace orvane
