// UTF-8 as the command line reads and writes it: files, pipes and the Linux terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The text of well-formed UTF-8 bytes; nullopt when they are not (a stray byte, an overlong or
// cut form, a surrogate).
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// The UTF-8 form of `text`; a lone surrogate, which UTF-8 cannot hold, becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace orvane
