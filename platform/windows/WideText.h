// The program's UTF-16 text as the wide strings of the Windows API, without copying.
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// Valid as long as `text` is alive and unchanged.
inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return {reinterpret_cast<const char16_t*>(text), length};
}

inline std::u16string FromWide(const std::wstring& text) {
    return FromWide(text.data(), text.size());
}

}  // namespace orvane
