// The registry wrappers and the operations beneath them, against the platform's real store.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "tests/platform/TestKeyPath.h"
#include "tests/support/CountingRegistry.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Each UTF-16 unit is written low byte first, which is the little-endian layout the text types are
// stored in. For example, u"a" becomes {0x61, 0x00}.
Bytes Utf16Bytes(const std::u16string& text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Only a to z are changed; every other character is left as it is. Paths and value names keep
// their other characters while their case is varied.
std::u16string AsciiUpper(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return text;
}

// Joining suite and test name gives each test a key path of its own, so tests do not see one
// another's values.
std::string CurrentCaseName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "_" + info->name();
}

// A value exactly as read back from the store: its type number and its raw bytes, compared as a
// whole.
struct Stored {
    std::uint32_t type;
    Bytes bytes;
    bool operator==(const Stored&) const = default;
};

// Lets googletest print a Stored in failure messages instead of as raw bytes.
void PrintTo(const Stored& stored, std::ostream* os) {
    *os << "type " << stored.type << ", " << ::testing::PrintToString(stored.bytes);
}

class RegistryTest : public ::testing::Test {
  protected:
    // Members are initialized in declaration order: key_, then store_, then registry_. This order
    // matters because store_ is built from key_ for both roots, and registry_ comes from store_.
    RegistryTest()
        : key_(test::TestKeyPath(CurrentCaseName())),
          store_({{kCurrentUser, key_}, {kLocalMachine, key_}}),
          registry_(store_.registry()) {}

    // Every helper below closes the keys it opened on every path, so a count above zero points at
    // the code under test.
    void TearDown() override { EXPECT_EQ(registry_.OpenKeys(), 0) << "a key was left open"; }

    std::u16string Sub(const std::u16string& rest) const { return key_ + u"\\" + rest; }

    // Stores bytes of any type directly, as another program might have left them.
    void Put(const std::u16string& path, const std::u16string& name, std::uint32_t type,
             const Bytes& bytes, RegKey root = kCurrentUser) {
        // If CreateKey fails, the ASSERT returns from Put only; the calling test goes on and its
        // later checks show the failure.
        RegKey key = kNoKey;
        ASSERT_EQ(registry_.CreateKey(root, path, key), kRegOk);
        EXPECT_EQ(registry_.SetValue(key, name, type, bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size())),
                  kRegOk);
        registry_.CloseKey(key);
    }

    // Two queries are made. The first passes no buffer, to learn the size. The second reads into a
    // buffer one byte larger than that, and the result is resized to the size the second query
    // reports. A 4-byte value gets a 5-byte buffer and ends as 4 bytes.
    std::optional<Stored> Get(const std::u16string& path, const std::u16string& name,
                              RegKey root = kCurrentUser) {
        RegKey key = kNoKey;
        std::optional<Stored> result;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        if (registry_.OpenKey(root, path, key) == kRegOk &&
            registry_.QueryValue(key, name, type, nullptr, size) == kRegOk) {
            Bytes bytes(size + std::size_t{1});
            if (registry_.QueryValue(key, name, type, bytes.data(), size) == kRegOk) {
                bytes.resize(size);
                result = Stored{type, bytes};
            }
        }
        // This runs on every path, including a failed open, which leaves key as kNoKey.
        registry_.CloseKey(key);
        return result;
    }

    bool KeyExists(const std::u16string& path, RegKey root = kCurrentUser) {
        RegKey key = kNoKey;
        // The handle is checked as well as the result, so a successful call that yields no key
        // does not count as existing.
        const bool exists = registry_.OpenKey(root, path, key) == kRegOk && key != kNoKey;
        registry_.CloseKey(key);
        return exists;
    }

    const std::u16string key_;
    testing::TestStore store_;
    testing::CountingRegistry registry_;
};

TEST_F(RegistryTest, MissingKeyOrValueReadsAsDefaultAndCreatesNothing) {
    for (const RegKey root : {kCurrentUser, kLocalMachine}) {
        const std::u16string missing = Sub(u"Missing\\Deeper");
        EXPECT_EQ(RegReadDword(registry_, root, missing, u"VC", -7), -7);
        EXPECT_EQ(RegReadBinary(registry_, root, missing, u"Data", Bytes{0}), Bytes{0});
        EXPECT_EQ(RegReadBinary(registry_, root, missing, u"Data", std::nullopt), std::nullopt);
        EXPECT_EQ(RegReadString(registry_, root, missing, u"SkypePath", u"none"), u"none");
        // Reading along a missing path created no key, not even the test's own key_, which nothing
        // has written yet.
        EXPECT_FALSE(KeyExists(Sub(u"Missing"), root));
        EXPECT_FALSE(KeyExists(key_, root));

        // key is preset to a value that is not kNoKey, to show that the failed open resets it
        // rather than leaving it untouched.
        RegKey key = 12345;
        EXPECT_NE(registry_.OpenKey(root, missing, key), kRegOk);
        EXPECT_EQ(key, kNoKey) << "a failed open leaves no handle";
    }

    // Once key_ exists and holds an unrelated value, each named value is still missing and reads
    // as its default.
    Put(key_, u"Other", kRegDword, {1, 0, 0, 0});
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, u"VC", -7), -7);
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, u"Data", Bytes{0}), Bytes{0});
    EXPECT_EQ(RegReadString(registry_, kCurrentUser, key_, u"SkypePath", u"none"), u"none");
}

// Only "not there" is Absent; a value of another type is there and reads as the default.
TEST_F(RegistryTest, CheckedReadsTellAbsentFromFound) {
    // Long is a DWORD-typed value with five bytes, and Empty is a binary value with no bytes. Both
    // are present but unusable.
    Put(key_, u"Number", kRegDword, {5, 0, 0, 0});
    Put(key_, u"Bytes", kRegBinary, {9, 8});
    Put(key_, u"Long", kRegDword, {1, 0, 0, 0, 0});
    Put(key_, u"Empty", kRegBinary, {});
    struct Case {
        const char* name;
        std::u16string path;
        const char16_t* value;
        ReadOutcome outcome;
        std::int32_t dword;
        ByteArray binary;
    };
    // Both reads are run on each row. For example, "number too long" is Found, yet its dword comes
    // back as the default -7. "bytes" is Found for the dword read too, which also gives -7.
    const std::vector<Case> cases = {
        {"missing key", Sub(u"Missing"), u"Number", ReadOutcome::Absent, -7, Bytes{0}},
        {"missing value", key_, u"None", ReadOutcome::Absent, -7, Bytes{0}},
        {"number", key_, u"Number", ReadOutcome::Found, 5, Bytes{0}},
        {"bytes", key_, u"Bytes", ReadOutcome::Found, -7, Bytes{9, 8}},
        {"number too long", key_, u"Long", ReadOutcome::Found, -7, Bytes{0}},
        {"no bytes", key_, u"Empty", ReadOutcome::Found, -7, Bytes{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The out values start at 0 and empty. The expected columns show that each read always
        // fills them, with either the value or the default.
        std::int32_t dword = 0;
        ByteArray binary;
        const ReadOutcome dwordOutcome =
            RegCheckedReadDword(registry_, kCurrentUser, c.path, c.value, -7, dword);
        const ReadOutcome binaryOutcome =
            RegCheckedReadBinary(registry_, kCurrentUser, c.path, c.value, Bytes{0}, binary);
        EXPECT_EQ(dwordOutcome, c.outcome);
        EXPECT_EQ(binaryOutcome, c.outcome);
        EXPECT_EQ(dword, c.dword);
        EXPECT_EQ(binary, c.binary);
    }
}

TEST_F(RegistryTest, DwordReadsLittleEndianAndOnlyFromAtMostFourBytes) {
    struct Case {
        const char16_t* name;
        Bytes bytes;
        std::int32_t expected;
    };
    // Bytes are read little-endian: 78 56 34 12 gives 0x12345678, and 00 00 00 80 gives INT32_MIN.
    // Fewer than four bytes are zero-extended, so {0x01, 0x02} gives 0x0201. More than four give
    // the default.
    const std::vector<Case> cases = {
        {u"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {u"One", {0x01, 0x00, 0x00, 0x00}, 1},
        {u"ByteOrder", {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {u"Lowest", {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
        {u"TwoBytes", {0x01, 0x02}, 0x0201},
        {u"OneByte", {0xFF}, 0xFF},
        {u"NoBytes", {}, 0},
        {u"FiveBytes", {0x01, 0x00, 0x00, 0x00, 0x00}, -7},
        {u"EightBytes", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -7},
    };
    // All values are written before any is read, so each read must pick its own value from a key
    // that holds every case.
    for (const Case& c : cases) {
        Put(key_, c.name, kRegDword, c.bytes);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, c.name, -7), c.expected)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }

    // Each written value must come back as exactly four little-endian bytes with DWORD type. For
    // -1 that is FF FF FF FF, and for 0x01020304 it is 04 03 02 01.
    for (const std::int32_t value : {0, 1, -1, INT32_MIN, INT32_MAX, 0x01020304}) {
        RegWriteDword(registry_, kCurrentUser, key_, u"Written", value);
        const auto word = static_cast<std::uint32_t>(value);
        const Bytes expected = {
            static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        EXPECT_EQ(Get(key_, u"Written"), (Stored{kRegDword, expected})) << value;
        EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, u"Written", -7), value);
    }
}

TEST_F(RegistryTest, BinaryRoundTripsEveryLengthAndEmptyReadsAsDefault) {
    // Every length from 0 to 70 is tried. The fill i * 37 + length makes the bytes differ from one
    // length to the next.
    for (std::uint8_t length = 0; length <= 70; ++length) {
        Bytes bytes(length);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 37 + length);
        }
        const std::string digits = std::to_string(length);
        const std::u16string name = u"Length" + std::u16string(digits.begin(), digits.end());
        RegWriteBinary(registry_, kCurrentUser, key_, name, bytes);
        EXPECT_EQ(Get(key_, name), (Stored{kRegBinary, bytes})) << int{length};
        // A zero-length value is stored with no bytes, yet RegReadBinary returns the default 0xEE
        // for it.
        const ByteArray expected = length == 0 ? ByteArray(Bytes{0xEE}) : ByteArray(bytes);
        EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, name, Bytes{0xEE}), expected)
            << int{length};
    }

    // Values spread over many of the store's pages, as a long account list is.
    for (const std::size_t length : {4093u, 300001u}) {
        Bytes bytes(length);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The term i / 251 shifts the pattern every 251 bytes, so a misplaced page does not
            // repeat the same bytes.
            bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
        }
        RegWriteBinary(registry_, kCurrentUser, key_, u"Long", bytes);
        EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, u"Long", Bytes{0xEE}), bytes)
            << length;
        // Read with room to spare, which a backend may read into in place, and as the other type.
        std::optional<RegValue> whole;
        EXPECT_EQ(RegReadValue(registry_, kCurrentUser, key_, u"Long", whole), ReadOutcome::Found);
        EXPECT_EQ(whole, (RegValue{kRegBinary, bytes})) << length;
        // The same bytes are stored under the text type. RegReadValue returns the stored type and
        // the raw bytes unchanged, with no text handling.
        Put(key_, u"LongText", kRegSz, bytes);
        EXPECT_EQ(RegReadValue(registry_, kCurrentUser, key_, u"LongText", whole),
                  ReadOutcome::Found);
        EXPECT_EQ(whole, (RegValue{kRegSz, bytes})) << length;
    }

    // An unset array writes an empty binary value. Reading it with no default gives no value.
    RegWriteBinary(registry_, kCurrentUser, key_, u"Unset", std::nullopt);
    EXPECT_EQ(Get(key_, u"Unset"), (Stored{kRegBinary, {}})) << "an unset array stores 0 bytes";
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, u"Unset", std::nullopt), std::nullopt);
}

TEST_F(RegistryTest, EachReadReturnsItsDefaultForEveryOtherType) {
    struct Case {
        const char16_t* name;
        std::uint32_t type;
        Bytes bytes;
        std::optional<std::int32_t> dword;
        std::optional<Bytes> binary;
        std::optional<std::u16string> text;
    };
    // Each read accepts only its own type: a dword only from kRegDword, bytes only from
    // kRegBinary, and text only from kRegSz. So even the expandable text reads as the default, and
    // every numbered type gives all three defaults.
    const std::vector<Case> cases = {
        {u"Text", kRegSz, Utf16Bytes(u"abcd"s + u'\0'), {}, {}, u"abcd"},
        {u"Expandable", kRegExpandSz, Utf16Bytes(u"%TEMP%"s + u'\0'), {}, {}, {}},
        {u"Number", kRegDword, {2, 0, 0, 0}, 2, {}, {}},
        {u"Bytes", kRegBinary, {9, 8, 7, 6}, {}, Bytes{9, 8, 7, 6}, {}},
        {u"BigEndian", 5, {0, 0, 0, 2}, {}, {}, {}},
        {u"Untyped", 0, {2, 0, 0, 0}, {}, {}, {}},
        {u"MultiText", 7, Utf16Bytes(u"ab\0cd\0\0"s), {}, {}, {}},
        {u"Qword", 11, {2, 0, 0, 0, 0, 0, 0, 0}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Put(key_, c.name, c.type, c.bytes);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, c.name, -7), c.dword.value_or(-7));
        EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, c.name, Bytes{0}),
                  c.binary.value_or(Bytes{0}));
        EXPECT_EQ(RegReadString(registry_, kCurrentUser, key_, c.name, u"dflt"),
                  c.text.value_or(u"dflt"));
    }
}

TEST_F(RegistryTest, StringReadsUpToTheFirstNulAndKeepsAnyUnicodeText) {
    struct Case {
        const char16_t* name;
        Bytes bytes;
        std::u16string expected;
    };
    // odd is "ab" followed by one lone byte, 0x63. The half unit at the end is dropped, so the
    // read gives "ab".
    Bytes odd = Utf16Bytes(u"ab");
    odd.push_back(0x63);
    const std::vector<Case> cases = {
        {u"Terminated", Utf16Bytes(u"C:\\Program Files\\Skype"s + u'\0'),
         u"C:\\Program Files\\Skype"},
        {u"Unterminated", Utf16Bytes(u"C:\\Skype"), u"C:\\Skype"},
        {u"NulInside", Utf16Bytes(u"ab\0cd\0"s), u"ab"},
        {u"Empty", {}, u""},
        {u"OnlyNul", {0, 0}, u""},
        {u"Unicode", Utf16Bytes(u"Пароль 日本 \U0001F600 é"s + u'\0'), u"Пароль 日本 \U0001F600 é"},
        {u"OddLength", odd, u"ab"},
    };
    // Get confirms that each value is stored byte for byte as given. Only the read stops at the
    // first U+0000 or at the end of the bytes.
    for (const Case& c : cases) {
        Put(key_, c.name, kRegSz, c.bytes);
        EXPECT_EQ(Get(key_, c.name), (Stored{kRegSz, c.bytes})) << "stored as given";
    }
    for (const Case& c : cases) {
        EXPECT_EQ(RegReadString(registry_, kCurrentUser, key_, c.name, u"dflt"), c.expected)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
}

TEST_F(RegistryTest, WritesCreateEveryMissingKeyOnTheirPath) {
    // One write four levels below key_ must create every key between key_ and the value.
    RegWriteBinary(registry_, kCurrentUser, Sub(u"A\\B\\C\\D"), u"Data", Bytes{1, 2, 3});
    for (const char16_t* path : {u"A", u"A\\B", u"A\\B\\C", u"A\\B\\C\\D"}) {
        EXPECT_TRUE(KeyExists(Sub(path)));
    }
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, Sub(u"A\\B\\C\\D"), u"Data", Bytes{0}),
              (Bytes{1, 2, 3}));

    RegWriteDword(registry_, kCurrentUser, Sub(u"A\\E"), u"VC", 1);
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, Sub(u"A\\E"), u"VC", 0), 1);

    // The two roots are separate trees.
    RegWriteDword(registry_, kLocalMachine, Sub(u"F"), u"VC", 5);
    EXPECT_EQ(RegReadDword(registry_, kLocalMachine, Sub(u"F"), u"VC", 0), 5);
    // The value written under kLocalMachine creates no key under kCurrentUser, and the reverse
    // holds for A.
    EXPECT_FALSE(KeyExists(Sub(u"F"), kCurrentUser));
    EXPECT_FALSE(KeyExists(Sub(u"A"), kLocalMachine));
}

// Each write replaces both the type and the bytes. Afterwards a read of the old type gives its
// default.
TEST_F(RegistryTest, WritesReplaceAValueOfAnyOtherType) {
    Put(key_, u"Data", kRegSz, Utf16Bytes(u"text"s + u'\0'));
    RegWriteBinary(registry_, kCurrentUser, key_, u"Data", Bytes{5, 6});
    EXPECT_EQ(Get(key_, u"Data"), (Stored{kRegBinary, {5, 6}}));
    EXPECT_EQ(RegReadString(registry_, kCurrentUser, key_, u"Data", u"dflt"), u"dflt");

    RegWriteDword(registry_, kCurrentUser, key_, u"Data", -1);
    EXPECT_EQ(Get(key_, u"Data"), (Stored{kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, key_, u"Data", Bytes{0}), Bytes{0});

    RegWriteBinary(registry_, kCurrentUser, key_, u"Data", Bytes(40, 0xAB));
    EXPECT_EQ(Get(key_, u"Data"), (Stored{kRegBinary, Bytes(40, 0xAB)}));
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, u"Data", -7), -7);
}

// OpenKey opens a key that refuses changes. Neither an existing value nor a new one can be set
// through it, and both values read the same afterwards.
TEST_F(RegistryTest, KeyOpenedForReadingTakesNoWrites) {
    RegWriteDword(registry_, kCurrentUser, key_, u"VC", 1);
    RegKey key = kNoKey;
    ASSERT_EQ(registry_.OpenKey(kCurrentUser, key_, key), kRegOk);
    const std::uint8_t two[4] = {2, 0, 0, 0};
    EXPECT_NE(registry_.SetValue(key, u"VC", kRegDword, two, 4), kRegOk);
    EXPECT_NE(registry_.SetValue(key, u"New", kRegDword, two, 4), kRegOk);
    registry_.CloseKey(key);
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, u"VC", -7), 1);
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, key_, u"New", -7), -7);
}

TEST_F(RegistryTest, DeleteKeyRemovesOnlyAnExistingKeyWithoutSubkeys) {
    for (const RegKey root : {kCurrentUser, kLocalMachine}) {
        RegWriteBinary(registry_, root, Sub(u"Orvne"), u"Data", Bytes{1});
        RegWriteDword(registry_, root, Sub(u"Orvne\\Child"), u"VC", 1);

        // DeleteKey refuses a key that still has a subkey, and the key's values remain.
        EXPECT_NE(registry_.DeleteKey(root, Sub(u"Orvne")), kRegOk) << "it has a subkey";
        EXPECT_EQ(RegReadBinary(registry_, root, Sub(u"Orvne"), u"Data", Bytes{0}), Bytes{1});

        EXPECT_EQ(registry_.DeleteKey(root, Sub(u"Orvne\\Child")), kRegOk);
        EXPECT_FALSE(KeyExists(Sub(u"Orvne\\Child"), root));
        // The deletion works under an all-capital spelling of the path, since key names compare
        // without regard to case.
        EXPECT_EQ(registry_.DeleteKey(root, AsciiUpper(Sub(u"Orvne"))), kRegOk);
        EXPECT_FALSE(KeyExists(Sub(u"Orvne"), root));
        EXPECT_TRUE(KeyExists(key_, root)) << "the parent stays";

        // A second deletion of the same key fails, as does deleting a path that never existed.
        EXPECT_NE(registry_.DeleteKey(root, Sub(u"Orvne")), kRegOk) << "it is gone";
        EXPECT_NE(registry_.DeleteKey(root, Sub(u"Never\\There")), kRegOk);

        // A key made again under the same name starts empty.
        RegWriteDword(registry_, root, Sub(u"Orvne"), u"VC", 1);
        EXPECT_EQ(RegReadBinary(registry_, root, Sub(u"Orvne"), u"Data", Bytes{0}), Bytes{0});
    }
}

// A value goes alone; a key goes only once nothing is left in it; a missing key is not made.
TEST_F(RegistryTest, DeleteValueAndDeleteKeyIfEmptyTakeOnlyWhatTheyName) {
    for (const RegKey root : {kCurrentUser, kLocalMachine}) {
        RegWriteBinary(registry_, root, Sub(u"Orvne"), u"Data", Bytes{1});
        RegWriteBinary(registry_, root, Sub(u"Orvne"), u"Other", Bytes{2});
        RegWriteDword(registry_, root, Sub(u"Orvne\\Child"), u"VC", 1);

        // Both the path and the value name are given in capitals. Only the named value goes, and
        // its neighbour Other stays.
        RegDeleteValue(registry_, root, AsciiUpper(Sub(u"Orvne")), u"DATA");
        EXPECT_FALSE(Get(Sub(u"Orvne"), u"Data", root).has_value());
        EXPECT_EQ(Get(Sub(u"Orvne"), u"Other", root), (Stored{kRegBinary, Bytes{2}}));
        RegDeleteKeyIfEmpty(registry_, root, Sub(u"Orvne\\Child"));
        EXPECT_TRUE(KeyExists(Sub(u"Orvne\\Child"), root)) << "it holds a value";

        // Child is removed directly here, so that Orvane holds no subkey and is kept only by its
        // value Other.
        registry_.DeleteKey(root, Sub(u"Orvne\\Child"));
        RegDeleteKeyIfEmpty(registry_, root, Sub(u"Orvne"));
        EXPECT_TRUE(KeyExists(Sub(u"Orvne"), root)) << "it holds a value";
        RegDeleteValue(registry_, root, Sub(u"Orvne"), u"Other");
        RegDeleteKeyIfEmpty(registry_, root, Sub(u"Orvne"));
        EXPECT_FALSE(KeyExists(Sub(u"Orvne"), root));

        // Deleting from a missing key, or deleting a missing key, creates nothing on the way.
        RegDeleteValue(registry_, root, Sub(u"Never"), u"Data");
        RegDeleteKeyIfEmpty(registry_, root, Sub(u"Never"));
        EXPECT_FALSE(KeyExists(Sub(u"Never"), root)) << "nothing made";
    }
}

TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutRegardToCase) {
    const std::u16string path = Sub(u"MixedCase\\Inner");
    RegWriteBinary(registry_, kCurrentUser, path, u"DataValue", Bytes{1});
    // The whole path is upper-cased, and the value name is spelled in three cases; all of them
    // reach the same value.
    const std::u16string upper = AsciiUpper(path);
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, upper, u"DATAVALUE", Bytes{0}), Bytes{1});
    EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, path, u"datavalue", Bytes{0}), Bytes{1});

    // Writing under other spellings changes the same key and value.
    RegWriteBinary(registry_, kCurrentUser, upper, u"dATAvALUE", Bytes{2});
    EXPECT_EQ(Get(path, u"DataValue"), (Stored{kRegBinary, {2}}));
    RegWriteDword(registry_, kCurrentUser, upper, u"VC", 3);
    EXPECT_EQ(RegReadDword(registry_, kCurrentUser, path, u"vc", 0), 3);
}

TEST_F(RegistryTest, NamesAreKeptVerbatim) {
    // Names holding quotes, percent signs, underscores and non-Latin text must be stored and
    // matched literally. The empty name is kept as a value name of its own, under a separate key.
    const std::vector<std::u16string> names = {u"x'); DROP TABLE reg_values; --",
                                               u"50% \"quoted\" _under_", u"Пароль 日本", u""};
    for (const std::u16string& name : names) {
        const std::u16string path = Sub(name.empty() ? u"EmptyValueName" : name);
        RegWriteBinary(registry_, kCurrentUser, path, name, Utf16Bytes(name + u"!"));
    }
    for (const std::u16string& name : names) {
        const std::u16string path = Sub(name.empty() ? u"EmptyValueName" : name);
        EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, path, name, Bytes{0}),
                  Utf16Bytes(name + u"!"));
        // Appending "x" to a name must miss, so names match exactly, not by prefix or pattern.
        EXPECT_EQ(RegReadBinary(registry_, kCurrentUser, path, name + u"x", Bytes{0}), Bytes{0});
    }
}

TEST_F(RegistryTest, AnyOtherRootFailsQuietly) {
    // This root is neither of the two the store was given. Writes under it do nothing, reads give
    // their defaults, and CreateKey fails and leaves kNoKey.
    const RegKey users = 0x80000003;
    RegWriteDword(registry_, users, key_, u"VC", 1);
    RegWriteBinary(registry_, users, key_, u"Data", Bytes{1});
    EXPECT_EQ(RegReadDword(registry_, users, key_, u"VC", -7), -7);
    EXPECT_EQ(RegReadBinary(registry_, users, key_, u"Data", Bytes{0}), Bytes{0});
    RegKey key = 12345;
    EXPECT_NE(registry_.CreateKey(users, key_, key), kRegOk);
    EXPECT_EQ(key, kNoKey);
    EXPECT_NE(registry_.DeleteKey(users, key_), kRegOk);
}

}  // namespace
}  // namespace orvane
