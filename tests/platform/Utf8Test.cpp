// The one UTF-8 codec in each of its modes: strict text, file names byte for byte, text shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Utf8.h"

namespace orvane {
namespace {

using std::nullopt;
using namespace std::string_literals;

// Text with units that string literals cannot spell alone (lone surrogates).
std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

// One row of a table: what `from` gives in `mode`, nothing when it fails.
template <typename From, typename To>
struct Case {
    // Shown through SCOPED_TRACE, so a failing row can be told apart from the others that share
    // one EXPECT_EQ.
    const char* name;
    Utf8Mode mode;
    From from;
    // Unset when the conversion is expected to fail. The optional the codec returns is compared
    // whole, so a row passes only when both fail or both give the same result.
    std::optional<To> to;
};

// Text mode refuses any lone surrogate. FileName mode refuses U+0000 and any lone surrogate
// outside the carried-byte units the rows use. Shown mode replaces each lone surrogate with U+FFFD
// (EF BF BD) and keeps U+0000.
TEST(Utf8Test, EncodesInEachMode) {
    const std::u16string pair = Units({0xD83D, 0xDE00});  // U+1F600
    const Case<std::u16string, std::string> cases[] = {
        {"ASCII", Utf8Mode::Text, u"alice", "alice"},
        {"two bytes", Utf8Mode::Text, u"\u00e9\u07ff", "\xC3\xA9\xDF\xBF"},
        {"three bytes", Utf8Mode::Text, u"\u0800\u20ac\uffff",
         "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
        {"a surrogate pair", Utf8Mode::Text, pair, "\xF0\x9F\x98\x80"},
        {"the last code point", Utf8Mode::Text, Units({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF"},
        {"U+0000 in text", Utf8Mode::Text, u"a\0b"s, "a\0b"s},
        {"a lone high surrogate in text", Utf8Mode::Text, Units({u'a', 0xD800}), nullopt},
        {"a high surrogate before no low one", Utf8Mode::Text, Units({0xDBFF, u'x'}), nullopt},
        {"a lone low surrogate in text", Utf8Mode::Text, Units({0xDC80}), nullopt},
        {"a carried byte in a file name", Utf8Mode::FileName, Units({u'p', 0xDCFF, 0xDC80}),
         "p\xFF\x80"},
        {"a surrogate pair in a file name", Utf8Mode::FileName, pair, "\xF0\x9F\x98\x80"},
        {"U+0000 in a file name", Utf8Mode::FileName, u"a\0b"s, nullopt},
        {"a lone surrogate that carries no byte", Utf8Mode::FileName, Units({0xDC7F}), nullopt},
        {"a lone high surrogate in a file name", Utf8Mode::FileName, Units({0xD800}), nullopt},
        {"lone surrogates shown", Utf8Mode::Shown, Units({0xD800, u'a', 0xDCFF}),
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},
        {"U+0000 shown", Utf8Mode::Shown, u"a\0b"s, "a\0b"s},
        {"a surrogate pair shown", Utf8Mode::Shown, pair, "\xF0\x9F\x98\x80"},
    };
    // The rows share one EXPECT_EQ, so each row's name is pushed as a trace for any failure inside
    // the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(c.from, c.mode), c.to);
    }
}

// Text mode fails on any sequence that is not well-formed UTF-8. FileName mode keeps well-formed
// sequences and turns every other byte into the unit 0xDC00 plus that byte, so 0xFF becomes 0xDCFF
// and a cut 0xC3 becomes 0xDCC3. Shown mode turns such a byte into U+FFFD.
TEST(Utf8Test, DecodesInEachMode) {
    const Case<std::string, std::u16string> cases[] = {
        {"UTF-8", Utf8Mode::Text, "\xC3\xA9l\xC3\xA8ve \xE2\x82\xAC", u"\u00e9l\u00e8ve \u20ac"},
        {"four bytes", Utf8Mode::Text, "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"U+0000", Utf8Mode::Text, "a\0b"s, u"a\0b"s},
        {"a stray byte", Utf8Mode::Text, "prog\xFF", nullopt},
        {"a continuation byte alone", Utf8Mode::Text, "\x80 alone", nullopt},
        {"a cut form", Utf8Mode::Text, "cut \xC3", nullopt},
        {"an overlong form of two bytes", Utf8Mode::Text, "\xC0\xAF", nullopt},
        {"an overlong form of three bytes", Utf8Mode::Text, "\xE0\x80\xAF", nullopt},
        {"a surrogate", Utf8Mode::Text, "\xED\xA0\x80", nullopt},
        {"past U+10FFFF", Utf8Mode::Text, "\xF4\x90\x80\x80", nullopt},
        {"a form of five bytes", Utf8Mode::Text, "\xF8\x88\x80\x80\x80", nullopt},
        {"a stray byte in a file name", Utf8Mode::FileName, "a\xFF", Units({u'a', 0xDCFF})},
        {"each byte of a surrogate in a file name", Utf8Mode::FileName, "\xED\xA0\x80",
         Units({0xDCED, 0xDCA0, 0xDC80})},
        {"a cut form in a file name", Utf8Mode::FileName, "\xC3\xA9\xC3", Units({0xE9, 0xDCC3})},
        {"UTF-8 in a file name", Utf8Mode::FileName, "\xC3\xA9", u"\u00e9"},
        {"a stray byte shown", Utf8Mode::Shown, "a\xFF\xC3\xA9", u"a\ufffd\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FromUtf8(c.from, c.mode), c.to);
    }
}

// Runs each Unicode scalar value from U+0001 to U+10FFFF (1,112,063 of them) through the strict
// encoder and decoder, and requires the file-name and shown encoders to give the same bytes.
TEST(Utf8Test, EveryCodePointComesBackAsItselfInEveryMode) {
    // Starts at 1, not 0, because FileName mode refuses U+0000, so PathToUtf8 could not match.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogate code points are skipped, since Text mode refuses them standing alone.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::u16string text;
        if (c < 0x10000) {
            text = Units({static_cast<char16_t>(c)});
        } else {
            // Splits c into a UTF-16 pair. For U+1F600, c - 0x10000 = 0xF600; its top ten bits
            // 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00, the pair used in the
            // tables.
            text = Units({static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))});
        }
        const std::optional<std::string> bytes = ToUtf8(text, Utf8Mode::Text);
        // The hex code point in the message names the failing value. ASSERT stops at the first
        // failure instead of reporting up to a million.
        ASSERT_TRUE(bytes) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(FromUtf8(*bytes, Utf8Mode::Text), text)
            << std::hex << static_cast<std::uint32_t>(c);
        // Compared with the optional itself, so PathToUtf8 must succeed as well as match.
        ASSERT_EQ(PathToUtf8(text), bytes) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(ShownAsUtf8(text), *bytes) << std::hex << static_cast<std::uint32_t>(c);
    }
}

// Every file name of one or two bytes (none holds a zero byte), and longer ones of each form, comes
// back as its bytes; the strict decoding takes exactly those that are UTF-8, and reads them alike.
TEST(Utf8Test, EveryFileNameComesBackAsTheSameBytes) {
    // Longer names of each kind the decoding table covers: well-formed, stray bytes, overlong, an
    // encoded surrogate, past U+10FFFF, a five-byte form, and a stray byte between valid ones.
    std::vector<std::string> names = {
        "\xC3\xA9l\xC3\xA8ve",  "\xF0\x9F\x98\x80",    "\xFF\xFE",
        "\xE0\x80\xAF",         "\xED\xA0\x80",        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xC3\xA9\xFF\xC3\xA9"};
    // Both loops start at 1, so no name holds a zero byte. That gives 255 one-byte names and
    // 65,025 two-byte names, plus the eight above.
    for (int first = 1; first < 256; ++first) {
        names.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second) {
            names.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    for (const std::string& name : names) {
        const std::u16string text = NameFromUtf8(name);
        // Every name must come back byte for byte after NameFromUtf8 and PathToUtf8.
        ASSERT_EQ(PathToUtf8(text), name);
        // The shown text differs where a byte that is not UTF-8 was carried.
        const bool wellFormed = FromUtf8(name, Utf8Mode::Shown) == text;
        // Strict decoding must succeed for exactly the well-formed names and give the same text. A
        // lone 0xFF, for example, is 0xDCFF in file-name text but U+FFFD when shown, so Text mode
        // must refuse it.
        ASSERT_EQ(FromUtf8(name, Utf8Mode::Text), wellFormed ? std::optional(text) : nullopt);
    }
}

}  // namespace
}  // namespace orvane
