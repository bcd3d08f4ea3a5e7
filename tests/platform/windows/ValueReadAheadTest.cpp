// A large value read ahead while the program starts: handed over only while its key is as it was
// read, against the registry under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/windows/ValueReadAhead.h"
#include "platform/windows/WideText.h"
#include "tests/platform/TestKeyPath.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

// Over the size the program reads ahead from, and not a whole number of pages.
Bytes Pattern(std::uint8_t seed) {
    // The i / 4099 term breaks the 256-byte cycle of i * 31, so a chunk handed over from the wrong
    // offset fails the comparison; seeds one apart differ at every byte, so Pattern(1) and
    // Pattern(2) never agree.
    Bytes bytes(3 * 1024 * 1024 + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 4099);
    }
    return bytes;
}

class ValueReadAheadTest : public ::testing::Test {
  protected:
    // The key path comes from the running test's name, so each test reads and writes a key of its
    // own.
    ValueReadAheadTest()
        : path_(test::TestKeyPath(::testing::UnitTest::GetInstance()->current_test_info()->name())),
          store_({{kCurrentUser, path_}}) {}

    // Writes through a handle of its own, as another program would.
    void Put(const Bytes& bytes) {
        HKEY key = nullptr;
        // The 32-bit view matches the KEY_WOW64_32KEY given to ValueReadAhead, so writer and
        // reader reach the same key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path_), 0, nullptr, 0,
                                  KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, L"Data", 0, REG_BINARY, bytes.data(),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Uses EXPECT rather than ASSERT because the function returns a value; on failure the key
    // stays nullptr.
    HKEY Open() {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path_), 0, KEY_READ | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
        return key;
    }

    const std::u16string path_;
    testing::TestStore store_;
};

TEST_F(ValueReadAheadTest, HandsOverTheBytesOnceWhileTheKeyIsUnchanged) {
    const Bytes stored = Pattern(1);
    Put(stored);
    // Construction starts reading the Data value ahead of any Answer call.
    ValueReadAhead ahead(HKEY_CURRENT_USER, path_, u"Data", KEY_WOW64_32KEY, 64 * 1024);
    HKEY key = Open();
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // A null buffer asks only for type and size, which must already match the stored value.
    ASSERT_TRUE(ahead.Answer(key, type, nullptr, size));
    EXPECT_EQ(type, std::uint32_t{REG_BINARY});
    ASSERT_EQ(size, stored.size());
    // The buffer is 20 bytes larger and filled with 0xEE, so the returned room shows the bytes
    // written, not the buffer's size.
    Bytes read(size + 20, 0xEE);
    std::uint32_t room = static_cast<std::uint32_t>(read.size());
    ASSERT_TRUE(ahead.Answer(key, type, read.data(), room));
    EXPECT_EQ(room, stored.size());
    read.resize(room);
    EXPECT_TRUE(read == stored);
    // Once the bytes are handed over, later questions are not answered, even for the size alone.
    EXPECT_FALSE(ahead.Answer(key, type, nullptr, size)) << "handed over twice";
    RegCloseKey(key);
}

TEST_F(ValueReadAheadTest, AValueWrittenSinceItWasReadIsNotHandedOver) {
    Put(Pattern(1));
    ValueReadAhead ahead(HKEY_CURRENT_USER, path_, u"Data", KEY_WOW64_32KEY, 64 * 1024);
    HKEY key = Open();
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The size's answer waits for the read: the write below comes after it.
    ASSERT_TRUE(ahead.Answer(key, type, nullptr, size));
    // This write changes every byte of the value, and it comes after the read ahead has finished.
    Put(Pattern(2));
    Bytes read(size + 20);
    std::uint32_t room = static_cast<std::uint32_t>(read.size());
    // False sends the caller back to the registry itself for the new value.
    EXPECT_FALSE(ahead.Answer(key, type, read.data(), room));
    RegCloseKey(key);
}

// Through the program's registry, whatever happens after the read ahead begins, the read gives
// what the store holds then.
TEST_F(ValueReadAheadTest, TheRegistrysReadGivesWhatTheStoreHoldsWhenItReads) {
    // An empty `before` writes no value at all, and an empty `read` expects the read to find
    // nothing.
    struct Case {
        const char* name;
        std::optional<Bytes> before;
        std::function<void(RegistryApi&)> meanwhile;
        std::optional<Bytes> read;
    };
    const Bytes first = Pattern(1);
    const Bytes second = Pattern(2);
    // Three bytes, well under the size the read ahead deals with.
    const Bytes small = {1, 2, 3};
    const std::vector<Case> cases = {
        {"unchanged", first, [](RegistryApi&) {}, first},
        {"written by another program", first, [&](RegistryApi&) { Put(second); }, second},
        {"written through the registry", first,
         [&](RegistryApi& r) { RegWriteBinary(r, kCurrentUser, path_, u"Data", second); }, second},
        {"deleted", first,
         [&](RegistryApi& r) {
             // Opens the key through the program's registry, so the deletion goes through the same
             // object that holds the read ahead.
             RegKey key = kNoKey;
             ASSERT_EQ(r.CreateKey(kCurrentUser, path_, key), kRegOk);
             EXPECT_EQ(r.DeleteValue(key, u"Data"), kRegOk);
             r.CloseKey(key);
         },
         std::nullopt},
        {"small", small, [](RegistryApi&) {}, small},
        {"never there", std::nullopt, [](RegistryApi&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so each case starts with only its own `before`.
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path_));
        if (c.before) Put(*c.before);
        // A fresh registry for each case, so no read ahead carries over from the case before.
        const auto registry = store_.Reopen();
        registry->ReadAhead(kCurrentUser, path_, u"Data");
        // Runs after the read ahead has begun and before the read, which must reflect this change.
        c.meanwhile(*registry);
        std::optional<RegValue> value;
        const ReadOutcome outcome = RegReadValue(*registry, kCurrentUser, path_, u"Data", value);
        if (!c.read) {
            EXPECT_EQ(outcome, ReadOutcome::Absent);
            continue;
        }
        ASSERT_EQ(outcome, ReadOutcome::Found);
        EXPECT_EQ(value->type, std::uint32_t{REG_BINARY});
        EXPECT_TRUE(value->data == *c.read);
    }
}

}  // namespace
}  // namespace orvane
