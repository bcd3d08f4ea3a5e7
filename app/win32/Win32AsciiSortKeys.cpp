// Sort keys laid together from the characters' keys.
#include "app/win32/Win32AsciiSortKeys.h"

#include <cstring>

namespace orvane::win32 {

namespace {

// Room for the keys asked for while learning: a character's or two characters' keys.
constexpr int kLearnRoom = 64;

// The system's key of `length` characters, or an empty text when it cannot make one.
std::string SystemKey(LCID locale, const wchar_t* text, int length) {
    alignas(WCHAR) char key[kLearnRoom];
    const int size = LCMapStringW(locale, kListSortKeyFlags, text, length,
                                  reinterpret_cast<LPWSTR>(key), kLearnRoom);
    return size > 0 ? std::string(key, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

AsciiSortKeys::AsciiSortKeys(LCID locale) : usable_(Learn(locale)) {}

bool AsciiSortKeys::Learn(LCID locale) {
    // A terminated empty text: the terminator itself has no weight.
    ending_ = SystemKey(locale, L"", -1);
    if (ending_.empty()) return false;
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        const std::string key = SystemKey(locale, &c, 1);
        if (key.size() <= ending_.size() || key.size() - ending_.size() > Piece{}.bytes.size() ||
            key.compare(key.size() - ending_.size(), ending_.size(), ending_) != 0) {
            continue;
        }
        Piece& piece = pieces_[static_cast<std::size_t>(c)];
        piece.size = static_cast<std::uint8_t>(key.size() - ending_.size());
        std::memcpy(piece.bytes.data(), key.data(), piece.size);
    }
    // Every two characters keyed as their pieces and the ending: a locale where a pair sorts as
    // a letter of its own, or as another letter's variant, is left to the system.
    for (wchar_t first = 0x20; first < 0x7F; ++first) {
        const Piece& a = pieces_[static_cast<std::size_t>(first)];
        if (a.size == 0) continue;
        for (wchar_t second = 0x20; second < 0x7F; ++second) {
            const Piece& b = pieces_[static_cast<std::size_t>(second)];
            if (b.size == 0) continue;
            const wchar_t pair[2] = {first, second};
            std::string laid(a.bytes.data(), a.size);
            laid.append(b.bytes.data(), b.size).append(ending_);
            if (SystemKey(locale, pair, 2) != laid) return false;
        }
    }
    return true;
}

bool AsciiSortKeys::Append(std::u16string_view text, std::string& keys) const {
    // Laid out on the stack and appended whole, so a text that turns out not to fit leaves
    // `keys` as it was.
    constexpr std::size_t kRoom = 512;
    char laid[kRoom + Piece{}.bytes.size()];
    if (!usable_ || text.size() * Piece{}.bytes.size() + ending_.size() > kRoom) return false;
    std::size_t size = 0;
    for (const char16_t c : text) {
        if (c >= pieces_.size()) return false;
        const Piece& piece = pieces_[c];
        if (piece.size == 0) return false;
        // All eight bytes, the unused ones overwritten next: one fixed-size copy.
        std::memcpy(laid + size, piece.bytes.data(), piece.bytes.size());
        size += piece.size;
    }
    keys.append(laid, size).append(ending_);
    return true;
}

}  // namespace orvane::win32
