// The program's UTF-16 text as the UTF-8 that Linux file names and the SQLite store hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// File names are bytes here and need not be UTF-8. A byte that is not part of UTF-8 travels
// through the program's text as the lone surrogate U+DC00 + byte (U+DC80 to U+DCFF), which no
// UTF-8 gives, so every name comes back to the very bytes it was read from.

// The bytes `text` names: UTF-8, with U+DC80 to U+DCFF standing alone turned back into their
// bytes; nothing for text that names no file faithfully (U+0000 or any other lone surrogate).
std::optional<std::string> PathToUtf8(std::u16string_view text);

// UTF-16 of a file name; each byte that is not UTF-8 becomes U+DC00 + byte.
std::u16string NameFromUtf8(std::string_view bytes);

// Text that is no file name, such as a key or value name of the store: UTF-8 proper, so nothing
// for text holding any lone surrogate. U+0000 is kept.
std::optional<std::string> TextToUtf8(std::u16string_view text);

}  // namespace orvane
