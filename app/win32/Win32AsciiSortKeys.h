// The system's sort keys for plain ASCII texts, laid together from each character's own key:
// the system makes a key one text at a time (under Wine, some 370 ns for a login), while most
// locales key such a text as its characters' keys end to end.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::win32 {

// The flags of the list's order: letter case ignored.
inline constexpr DWORD kListSortKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

class AsciiSortKeys {
  public:
    // Asks the system for each printable character's key and for every two of them together;
    // about a millisecond under Wine.
    explicit AsciiSortKeys(LCID locale);

    // False where the locale's keys are not laid together so, as where two letters sort as one
    // (Czech "ch", Danish "aa"); then Append makes nothing.
    bool Usable() const { return usable_; }

    // Appends `text`'s key, byte for byte what the system would give for it; false, with nothing
    // appended, for a text with a character that has no piece of its own (not ASCII, a control
    // character, one the locale weighs only lightly such as "-"), or too long to lay out here.
    bool Append(std::u16string_view text, std::string& keys) const;

  private:
    // Each character's part of a key, the bytes before the key of an empty text.
    struct Piece {
        std::array<char, 8> bytes{};
        std::uint8_t size = 0;  // 0: the character is keyed by the system alone
    };

    bool Learn(LCID locale);

    std::array<Piece, 128> pieces_{};
    std::string ending_;  // every key ends with the key of an empty text
    bool usable_ = false;
};

}  // namespace orvane::win32
