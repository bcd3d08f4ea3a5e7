// UTF-16 to UTF-8 and back, in the mode the caller's bytes need.
#include "platform/Utf8.h"

#include <cstdint>

namespace orvane {

namespace {

// U+FFFD, written in place of what cannot be converted when the mode is Shown.
constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Encodes one code point in 1 to 4 bytes by range. For example, U+00E9 becomes C3 A9.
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

// A code point above U+FFFF becomes a surrogate pair. For example, U+1F600 minus 0x10000 is
// 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The length of the well-formed UTF-8 form that `bytes` starts with, and its code point in `c`;
// 0 when they start with none.
std::size_t ReadCodePoint(std::string_view bytes, char32_t& c) {
    // `bytes` must hold at least one byte; FromUtf8 calls this only while bytes remain.
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    const bool valid = c >= least && c <= 0x10FFFF && !IsHighSurrogate(c) && !IsLowSurrogate(c);
    return valid ? length : 0;
}

}  // namespace

std::optional<std::string> ToUtf8(std::u16string_view text, Utf8Mode mode) {
    std::string out;
    // The reservation is a lower bound; characters above U+007F take more than one byte each.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800u;
            const char32_t low = text[++i] - 0xDC00u;
            AppendUtf8(out, 0x10000 + (high << 10) + low);
        } else if (unit == 0 && mode == Utf8Mode::FileName) {
            return std::nullopt;
        } else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
            AppendUtf8(out, unit);
        } else if (mode == Utf8Mode::FileName && unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // a byte that was not UTF-8
        } else if (mode == Utf8Mode::Shown) {
            AppendUtf8(out, kReplacement);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::u16string> FromUtf8(std::string_view bytes, Utf8Mode mode) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const std::size_t length = ReadCodePoint(bytes.substr(i), c); length > 0) {
            AppendUtf16(out, c);
            i += length;
            continue;
        }
        // One byte that starts no UTF-8 form stands for itself; the next may start one.
        if (mode == Utf8Mode::Text) return std::nullopt;
        const auto byte = static_cast<std::uint8_t>(bytes[i++]);
        // Each bad byte is replaced on its own. For example, a truncated E2 82 gives two U+FFFD in
        // Shown, or U+DCE2 U+DC82 in FileName.
        out += mode == Utf8Mode::FileName ? static_cast<char16_t>(0xDC00 + byte) : kReplacement;
    }
    return out;
}

}  // namespace orvane
