// Paths between the program's UTF-16 text and the UTF-8 bytes Linux file names are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// UTF-8 of `text`; nothing for text that names no file faithfully (a lone surrogate or U+0000).
std::optional<std::string> PathToUtf8(std::u16string_view text);

// UTF-16 of a file name; bytes that are not UTF-8 each become U+FFFD.
std::u16string NameFromUtf8(std::string_view bytes);

}  // namespace orvane
