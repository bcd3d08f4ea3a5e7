// UTF-8 for the whole program: the one encoder and decoder between its UTF-16 text and the bytes
// of files, pipes, terminals, Linux file names and the Linux store's names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What the codec does with what UTF-8 cannot carry as it is. Well-formed text and bytes (U+0000
// among them, except in file names) pass in every mode.
enum class Utf8Mode {
    // Strict: bytes that are not well-formed UTF-8 (a stray byte, an overlong or cut form, a
    // surrogate, a value past U+10FFFF) and text holding a lone surrogate fail.
    Text,
    // Byte for byte: file names are bytes on Linux and need not be UTF-8. A byte that is not part
    // of UTF-8 travels through the text as the lone surrogate U+DC00 + byte (U+DC80 to U+DCFF),
    // which no UTF-8 gives, so a name comes back to the very bytes it was read from. Decoding
    // never fails; text holding U+0000 or any other lone surrogate names no file and fails.
    FileName,
    // For a person to read (what the command line writes): a lone surrogate is written, and a byte
    // that is not part of UTF-8 read, as U+FFFD. Never fails.
    Shown,
};

std::optional<std::string> ToUtf8(std::u16string_view text, Utf8Mode mode);
std::optional<std::u16string> FromUtf8(std::string_view bytes, Utf8Mode mode);

// The bytes of a file name; nothing for text that names no file faithfully.
inline std::optional<std::string> PathToUtf8(std::u16string_view text) {
    return ToUtf8(text, Utf8Mode::FileName);
}

// The text of a file name's bytes, whatever they are.
inline std::u16string NameFromUtf8(std::string_view bytes) {
    return *FromUtf8(bytes, Utf8Mode::FileName);
}

// Text as written for a person to read.
inline std::string ShownAsUtf8(std::u16string_view text) { return *ToUtf8(text, Utf8Mode::Shown); }

}  // namespace orvane
