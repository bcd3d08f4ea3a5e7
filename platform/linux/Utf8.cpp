// UTF-16 to UTF-8 and back, for file names and the store's names.
#include "platform/linux/Utf8.h"

#include <cstdint>

namespace orvane {

namespace {

// Writes one code point as one to four bytes, picked by its range. For example, U+00E9 becomes
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A code point past U+FFFF is split into a surrogate pair. For example, U+1F600 minus 0x10000 is
// 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

enum class Purpose { FileName, Text };

// Each UTF-16 unit gives at least one byte, so the reserve is a lower bound on the output size.
std::optional<std::string> ToUtf8(std::u16string_view text, Purpose purpose) {
    const bool fileName = purpose == Purpose::FileName;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Only file names reject U+0000, since text such as key and value names keeps it.
        if (unit == 0 && fileName) return std::nullopt;
        // A high surrogate is accepted only when a low one follows it, and the pair is joined into
        // one code point.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            const char32_t high = unit - 0xD800u;
            const char32_t low = text[++i] - 0xDC00u;
            AppendUtf8(out, 0x10000 + (high << 10) + low);
        } else if (fileName && unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // a byte that was not UTF-8
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> PathToUtf8(std::u16string_view text) {
    return ToUtf8(text, Purpose::FileName);
}

std::optional<std::string> TextToUtf8(std::u16string_view text) {
    return ToUtf8(text, Purpose::Text);
}

// Any byte that cannot start a valid sequence becomes U+DC00 + byte, and decoding resumes at the
// very next byte. For example, 0xC3 0x28 gives U+DCC3 and then '('. A lead byte below 0x80 always
// decodes, so only U+DC80 to U+DCFF are ever produced this way.
std::u16string NameFromUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1Fu;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0Fu;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07u;
            least = 0x10000;
        }
        // A continuation byte or a byte from 0xF8 up leaves length at 0, and a sequence cut off by
        // the end of input is likewise invalid.
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        valid = valid && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (valid) {
            AppendUtf16(out, c);
            i += length;
        } else {
            out += static_cast<char16_t>(0xDC00 + lead);
            ++i;
        }
    }
    return out;
}

}  // namespace orvane
