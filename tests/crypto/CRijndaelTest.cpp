// The Rijndael class: published vectors, an independent reference, and the container format.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/CRijndael.h"
#include "crypto/RijndaelAesInstructions.h"
#include "tests/crypto/RijndaelReference.h"

namespace orvane {

// Reaches the private cipher steps without making them public.
struct CRijndaelTestAccess {
    // Both the S-box and the inverse S-box that the accessors below read, and the round constants,
    // are filled by this call; a bare CRijndael is not ready for block calls until it has run.
    static void BuildTables(CRijndael& c) { c.BuildTables(); }
    static void SetupKey(CRijndael& c, std::int32_t nb, std::int32_t nk, const Bytes& key) {
        // SetupKey gets only a pointer, so the vector must hold at least 4 * nk bytes; if it does
        // not, the assertion returns from this helper before SetupKey would read past the end.
        ASSERT_GE(key.size(), 4u * static_cast<std::size_t>(nk));
        c.SetupKey(nb, nk, key.data());
    }
    // Works in place on the vector's bytes, which must number 4 * nb for the nb given to SetupKey;
    // every caller here sizes the block that way.
    static void EncryptBlock(CRijndael& c, Bytes& block) { c.EncryptBlock(block.data()); }
    static void DecryptBlock(CRijndael& c, Bytes& block) { c.DecryptBlock(block.data()); }
    static const auto& SBox(const CRijndael& c) { return c.SBox; }
    static const auto& InvSBox(const CRijndael& c) { return c.InvSBox; }
    static const auto& RoundConst(const CRijndael& c) { return c.RoundConst; }
    static std::uint8_t GfMul(const CRijndael& c, std::uint8_t a, std::uint8_t b) {
        return c.GfMul(a, b);
    }
    static std::uint32_t InvMixColumn(const CRijndael& c, std::uint32_t w) {
        return c.InvMixColumn(w);
    }
    // Chooses between the processor's AES instructions and the tables for later calls, so that the
    // same input can be run both ways and the bytes compared.
    static void UseAesInstructions(CRijndael& c, bool use) { c.UseAesInstructions = use; }
    // With the key schedule of the cipher's last call.
    static void DecryptBlocks(CRijndael& c, Bytes& blocks) {
        // Counts 32-byte blocks, a 256-bit block as EncryptData uses; the only caller passes bytes
        // of a container's size, a multiple of 32, so none are left over.
        c.DecryptBlocks(blocks.data(), blocks.size() / 32);
    }
};

namespace {

using test::FromHex;
using test::RefEncryptBlock;
using test::RefMul;
using Access = CRijndaelTestAccess;

// Keeps the low byte of each 32-bit draw; with a fixed seed every run draws the same bytes, so a
// failure repeats.
Bytes RandomBytes(std::mt19937& random, std::size_t count) {
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

// A cipher ready for block calls with the given parameters.
CRijndael Keyed(std::int32_t nb, std::int32_t nk, const Bytes& key) {
    // Rijndael's key expansion passes words through the S-box, so the tables are built first and
    // the key schedule for nb and nk second.
    CRijndael cipher;
    Access::BuildTables(cipher);
    Access::SetupKey(cipher, nb, nk, key);
    return cipher;
}

// What EncryptData must produce, built independently: length, message, zero fill, and each
// 32-byte block through the reference cipher under the zero-filled first 32 password bytes.
Bytes ExpectedContainer(const Bytes& message, const Bytes& password) {
    // The key is the password's first 32 bytes, zero-filled: a three-byte password 61 62 63 gives
    // those bytes followed by 29 zeros, and bytes past the 32nd are dropped.
    Bytes key(32, 0);
    std::copy_n(password.begin(), std::min<std::size_t>(password.size(), 32), key.begin());
    // The length goes first as four little-endian bytes: a 300-byte message gives 2C 01 00 00,
    // which the layout test below reads back.
    const auto length = static_cast<std::uint32_t>(message.size());
    Bytes plain = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length >> 16),
                   static_cast<std::uint8_t>(length >> 24)};
    plain.insert(plain.end(), message.begin(), message.end());
    // Rounds up to whole 32-byte blocks with zeros: a 29-byte message makes 33 bytes with its
    // length field, filled to 64.
    plain.resize((plain.size() + 31) / 32 * 32, 0);
    Bytes container;
    // Every block goes through the cipher alone under the same key, with nothing carried from one
    // block to the next.
    for (std::size_t offset = 0; offset < plain.size(); offset += 32) {
        const Bytes block(plain.begin() + static_cast<std::ptrdiff_t>(offset),
                          plain.begin() + static_cast<std::ptrdiff_t>(offset + 32));
        // Nb 8 and Nk 8: a 256-bit block under a 256-bit key, the parameters of the container.
        const Bytes encrypted = RefEncryptBlock(8, 8, key, block);
        container.insert(container.end(), encrypted.begin(), encrypted.end());
    }
    return container;
}

TEST(CRijndaelBlockTest, KnownAnswers) {
    struct Case {
        const char* source;
        std::int32_t nb, nk;
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        // FIPS-197, Appendix C.1 (AES-128), C.2 (AES-192) and C.3 (AES-256).
        {"FIPS-197 C.1", 4, 4, "000102030405060708090a0b0c0d0e0f",
         "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"FIPS-197 C.2", 4, 6, "000102030405060708090a0b0c0d0e0f1011121314151617",
         "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"FIPS-197 C.3", 4, 8, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        // 256-bit block and key: computed with Debian's libmcrypt 2.5.8, module rijndael-256 in
        // ECB mode with this 32-byte key (mcrypt_generic on the one block); the byte-oriented
        // reference in RijndaelReference.h gives the same.
        {"libmcrypt rijndael-256", 8, 8,
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff102132435465768798a9bacbdcedfe0f",
         "288fa9d23d00d9dc0a39b33fa92867c6488b5e0f18a6f74c072078ec815462e6"},
    };
    // Each vector runs forward and back through CRijndael, and through the reference as well, so
    // that the reference used by the other tests is itself tied to a published answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Bytes key = FromHex(c.key);
        CRijndael cipher = Keyed(c.nb, c.nk, key);
        Bytes block = FromHex(c.plain);
        Access::EncryptBlock(cipher, block);
        EXPECT_EQ(block, FromHex(c.cipher));
        Access::DecryptBlock(cipher, block);
        EXPECT_EQ(block, FromHex(c.plain));
        EXPECT_EQ(RefEncryptBlock(static_cast<std::size_t>(c.nb), static_cast<std::size_t>(c.nk),
                                  key, FromHex(c.plain)),
                  FromHex(c.cipher))
            << "the reference itself must agree with the published vector";
    }
}

TEST(CRijndaelBlockTest, TablesMatchTheAlgorithmsDefinition) {
    CRijndael cipher;
    Access::BuildTables(cipher);
    const auto& sbox = Access::SBox(cipher);
    const auto& invSbox = Access::InvSBox(cipher);
    EXPECT_EQ(sbox[0x00], 0x63);
    EXPECT_EQ(sbox[0x53], 0xED);  // FIPS-197, 5.1.1
    EXPECT_EQ(sbox[0xFF], 0x16);
    EXPECT_EQ(invSbox[0x00], 0x52);
    // Covers every byte: the S-box against the brute-force reference, the inverse undoing it, and
    // all 65,536 products of GfMul against RefMul; ASSERT stops at the first mismatch so one fault
    // gives one message.
    for (unsigned x = 0; x < 256; ++x) {
        const auto byte = static_cast<std::uint8_t>(x);
        ASSERT_EQ(sbox[x], test::RefSBox(byte)) << "x = " << x;
        ASSERT_EQ(invSbox[sbox[x]], x) << "x = " << x;
        for (unsigned y = 0; y < 256; ++y) {
            ASSERT_EQ(Access::GfMul(cipher, byte, static_cast<std::uint8_t>(y)),
                      RefMul(byte, static_cast<std::uint8_t>(y)))
                << x << " * " << y;
        }
    }
    // Successive doublings in GF(2^8): after 0x80 the doubling overflows and is reduced by 0x1B,
    // so 0x80 gives 0x1B and 0x1B gives 0x36.
    const std::vector<std::int32_t> firstConstants = {0x01, 0x02, 0x04, 0x08, 0x10,
                                                      0x20, 0x40, 0x80, 0x1B, 0x36};
    const auto& rc = Access::RoundConst(cipher);
    EXPECT_EQ(std::vector<std::int32_t>(rc.begin(), rc.begin() + 10), firstConstants);
    // Every constant, not only the first ten, must fit in a byte.
    for (auto c : rc) EXPECT_LT(c, 256);
}

TEST(CRijndaelBlockTest, InvMixColumnUsesThePublishedCoefficients) {
    CRijndael cipher;
    Access::BuildTables(cipher);
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t w = static_cast<std::uint32_t>(random());
        std::uint8_t in[4];
        // Byte r of the word is row r of one column, lowest byte first.
        for (unsigned r = 0; r < 4; ++r) in[r] = static_cast<std::uint8_t>(w >> (8 * r));
        const std::uint8_t coefficients[4] = {0x0E, 0x0B, 0x0D, 0x09};
        std::uint32_t expected = 0;
        for (unsigned r = 0; r < 4; ++r) {
            std::uint8_t sum = 0;
            for (unsigned k = 0; k < 4; ++k) {
                // Row r sums coefficient (k - r) mod 4 times byte k: row 0 is 0E·in0 ^ 0B·in1 ^
                // 0D·in2 ^ 09·in3, and row 1 starts 09·in0 ^ 0E·in1, each row rotating the
                // coefficients one place.
                sum ^= RefMul(coefficients[(k + 4 - r) % 4], in[k]);
            }
            expected |= static_cast<std::uint32_t>(sum) << (8 * r);
        }
        ASSERT_EQ(Access::InvMixColumn(cipher, w), expected) << std::hex << w;
    }
}

// All nine pairs of block and key lengths of 16, 24 and 32 bytes, four random keys and blocks
// each; the reference runs max(nb, nk) + 6 rounds, from 10 to 14.
TEST(CRijndaelBlockTest, AgreesWithReferenceAndInvertsForEveryBlockAndKeyLength) {
    std::mt19937 random(2024);
    for (std::int32_t nb : {4, 6, 8}) {
        for (std::int32_t nk : {4, 6, 8}) {
            SCOPED_TRACE("Nb " + std::to_string(nb) + ", Nk " + std::to_string(nk));
            for (int trial = 0; trial < 4; ++trial) {
                const Bytes key = RandomBytes(random, 4 * static_cast<std::size_t>(nk));
                const Bytes plain = RandomBytes(random, 4 * static_cast<std::size_t>(nb));
                CRijndael cipher = Keyed(nb, nk, key);
                Bytes block = plain;
                Access::EncryptBlock(cipher, block);
                EXPECT_EQ(block, RefEncryptBlock(static_cast<std::size_t>(nb),
                                                 static_cast<std::size_t>(nk), key, plain));
                Access::DecryptBlock(cipher, block);
                EXPECT_EQ(block, plain);
            }
        }
    }
}

// The container

const Bytes kPassword = FromHex("0125f7002b4cb435ad3f43535075c6bbe427def2825ef8e03143131db7bcc7bc");

TEST(CRijndaelContainerTest, LayoutAndSizes) {
    struct Case {
        std::size_t messageLength, containerLength;
    };
    // The container holds the 4-byte length plus the message, rounded up to 32: 28 + 4 is exactly
    // 32, 29 + 4 needs 64, 61 + 4 needs 96, 300 + 4 needs 320.
    const Case cases[] = {{1, 32}, {28, 32}, {29, 64}, {60, 64}, {61, 96}, {300, 320}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE("message of " + std::to_string(c.messageLength) + " bytes");
        const Bytes message = RandomBytes(random, c.messageLength);
        // No tables or key are set up here; EncryptData is given only the message and the
        // password.
        CRijndael cipher;
        const ByteArray container = cipher.EncryptData(message, kPassword);
        ASSERT_TRUE(container.has_value());
        EXPECT_EQ(container->size(), c.containerLength);
        EXPECT_EQ(*container, ExpectedContainer(message, kPassword));
        // The length field trims the zero fill, so exactly the message comes back.
        EXPECT_EQ(cipher.DecryptData(container, kPassword), message);
    }
}

TEST(CRijndaelContainerTest, FirstBlockStartsWithTheLittleEndianLength) {
    const Bytes message(300, 0x5A);
    CRijndael cipher;
    const ByteArray container = cipher.EncryptData(message, kPassword);
    ASSERT_TRUE(container.has_value());
    ASSERT_EQ(container->size(), 320u);
    // kPassword is exactly 32 bytes, so it is the container key itself, with no fill.
    CRijndael blocks = Keyed(8, 8, kPassword);
    Bytes first(container->begin(), container->begin() + 32);
    Access::DecryptBlock(blocks, first);
    // 300 is 0x012C, stored lowest byte first.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), FromHex("2C010000"));
    // The rest of the first block is the first 28 message bytes.
    EXPECT_EQ(Bytes(first.begin() + 4, first.end()), Bytes(28, 0x5A));
}

TEST(CRijndaelContainerTest, ZeroBytesAtTheEndOfTheMessageSurvive) {
    // The length field, not a search for the fill, decides where the message ends, so zeros that
    // look like fill are kept.
    const Bytes message = {1, 2, 3, 0, 0, 0, 0};
    CRijndael cipher;
    EXPECT_EQ(cipher.DecryptData(cipher.EncryptData(message, kPassword), kPassword), message);
}

TEST(CRijndaelContainerTest, OnlyTheFirst32PasswordBytesCount) {
    const Bytes message(50, 0x42);
    Bytes longer = kPassword;
    longer.insert(longer.end(), {9, 9, 9});
    const Bytes shortPassword = FromHex("616263");
    Bytes shortPadded = shortPassword;
    shortPadded.resize(32, 0);
    Bytes shortPaddedMore = shortPadded;
    shortPaddedMore.push_back(0x77);

    CRijndael cipher;
    // Three bytes past the 32nd change nothing.
    EXPECT_EQ(cipher.EncryptData(message, longer), cipher.EncryptData(message, kPassword));
    EXPECT_EQ(cipher.EncryptData(message, shortPassword), cipher.EncryptData(message, shortPadded));
    // A 33-byte password whose first 32 bytes are the short one zero-filled gives the same as the
    // short one alone.
    EXPECT_EQ(cipher.EncryptData(message, shortPaddedMore),
              cipher.EncryptData(message, shortPassword));
    EXPECT_EQ(cipher.DecryptData(cipher.EncryptData(message, longer), kPassword), message);
    EXPECT_EQ(cipher.EncryptData(message, Bytes{}), ExpectedContainer(message, Bytes{}))
        << "an empty password is the all-zero key";
    // A different key must change the bytes, so the equalities above are not met by every password
    // alike.
    EXPECT_NE(cipher.EncryptData(message, shortPassword), cipher.EncryptData(message, kPassword));
}

TEST(CRijndaelContainerTest, BlocksAreEncryptedIndependentlyAndRepeatably) {
    // Length field plus 28 bytes fill block 0; blocks 1 and 2 hold the same 32 bytes.
    Bytes message(28, 0x11);
    // 28 message bytes plus the length field fill block 0 exactly, so each copy of this run lands
    // on its own block.
    const Bytes repeated(32, 0xC3);
    message.insert(message.end(), repeated.begin(), repeated.end());
    message.insert(message.end(), repeated.begin(), repeated.end());
    CRijndael cipher;
    const ByteArray container = cipher.EncryptData(message, kPassword);
    ASSERT_TRUE(container.has_value());
    ASSERT_EQ(container->size(), 96u);
    // Equal plaintext blocks give equal encrypted blocks, which shows no chaining between blocks.
    EXPECT_TRUE(
        std::equal(container->begin() + 32, container->begin() + 64, container->begin() + 64));
    // A fresh cipher gives the same bytes, so nothing random enters the container.
    EXPECT_EQ(CRijndael().EncryptData(message, kPassword), container);
}

// Containers of one block up to a few thousand, each through the processor's AES instructions
// and through the tables, against the reference and across the two ways.
TEST(CRijndaelContainerTest, AesInstructionsAndTablesGiveTheSameBytes) {
    // Without the instructions only the tables run, and the other tests cover that way.
    if (!RijndaelAesInstructionsAvailable()) GTEST_SKIP() << "no AES instructions here";
    std::mt19937 random(31);
    // Lengths 1, 28, 29 and 61 sit at the block boundaries seen above; the longer ones make many
    // blocks.
    for (const std::size_t length : {1u, 28u, 29u, 61u, 1000u, 4093u, 100000u}) {
        SCOPED_TRACE("message of " + std::to_string(length) + " bytes");
        const Bytes message = RandomBytes(random, length);
        // Passwords of 1 to 40 bytes, both shorter and longer than the 32-byte key.
        const Bytes password = RandomBytes(random, 1 + random() % 40);
        CRijndael withInstructions;
        CRijndael withTables;
        Access::UseAesInstructions(withInstructions, true);
        Access::UseAesInstructions(withTables, false);
        const ByteArray container = withInstructions.EncryptData(message, password);
        ASSERT_TRUE(container.has_value());
        EXPECT_EQ(*container, ExpectedContainer(message, password));
        EXPECT_EQ(withTables.EncryptData(message, password), container);
        EXPECT_EQ(withInstructions.DecryptData(container, password), message);
        EXPECT_EQ(withTables.DecryptData(container, password), message);
        // Any bytes, not only a well-formed container, go through both ways alike.
        const Bytes noise = RandomBytes(random, container->size());
        // Each cipher still holds the key schedule of its own last call, DecryptData under the
        // same password, so both decrypt the noise under the same key.
        Bytes decryptedByInstructions = noise;
        Bytes decryptedByTables = noise;
        Access::DecryptBlocks(withInstructions, decryptedByInstructions);
        Access::DecryptBlocks(withTables, decryptedByTables);
        EXPECT_EQ(decryptedByInstructions, decryptedByTables);
    }
}

TEST(CRijndaelContainerTest, EncryptDataRefusesUnsetOrEmptyInput) {
    CRijndael cipher;
    // An unset message, an empty one or an unset password gives no container; an empty but set
    // password is accepted, as the previous test shows.
    EXPECT_FALSE(cipher.EncryptData(std::nullopt, kPassword).has_value());
    EXPECT_FALSE(cipher.EncryptData(Bytes{}, kPassword).has_value());
    EXPECT_FALSE(cipher.EncryptData(Bytes{1}, std::nullopt).has_value());
}

TEST(CRijndaelContainerTest, DecryptDataRefusesBadContainers) {
    // Containers whose first block carries a chosen length field.
    auto withStoredLength = [](std::uint32_t length, std::size_t size) {
        // Built through the reference rather than EncryptData, so the length field can hold values
        // EncryptData would never write.
        Bytes plain(size, 0);
        for (unsigned r = 0; r < 4; ++r) plain[r] = static_cast<std::uint8_t>(length >> (8 * r));
        Bytes container;
        for (std::size_t offset = 0; offset < size; offset += 32) {
            const Bytes block(plain.begin() + static_cast<std::ptrdiff_t>(offset),
                              plain.begin() + static_cast<std::ptrdiff_t>(offset + 32));
            const Bytes encrypted = RefEncryptBlock(8, 8, kPassword, block);
            container.insert(container.end(), encrypted.begin(), encrypted.end());
        }
        return container;
    };
    // 40 bytes plus the length field make a 64-byte container.
    const Bytes good = *CRijndael().EncryptData(Bytes(40, 7), kPassword);
    Bytes tooLong = good;
    // One byte past whole blocks.
    tooLong.push_back(0);
    Bytes wrongPassword = kPassword;
    // One bit of the key's last byte, to show that the 32nd password byte still takes part.
    wrongPassword[31] ^= 0x01;

    struct Case {
        const char* name;
        ByteArray input, password;
    };
    // 29 + 4 is more than 32 and 61 + 4 is more than 64; 0xFFFFFFFF and 0x80000000 are negative
    // when read as signed 32-bit values.
    const Case cases[] = {
        {"unset input", std::nullopt, kPassword},
        {"unset password", good, std::nullopt},
        {"empty input", Bytes{}, kPassword},
        {"33 bytes", tooLong, kPassword},
        {"31 bytes", Bytes(good.begin(), good.begin() + 31), kPassword},
        {"stored length 0", withStoredLength(0, 32), kPassword},
        {"stored length beyond one block", withStoredLength(29, 32), kPassword},
        {"stored length beyond two blocks", withStoredLength(61, 64), kPassword},
        {"negative stored length", withStoredLength(0xFFFFFFFFu, 64), kPassword},
        {"largest negative stored length", withStoredLength(0x80000000u, 64), kPassword},
        {"wrong password", good, wrongPassword},
    };
    CRijndael cipher;
    for (const Case& c : cases) {
        EXPECT_FALSE(cipher.DecryptData(c.input, c.password).has_value()) << c.name;
    }
    // 28 + 4 fills one block exactly, and 60 + 4 two blocks, so these edges are accepted and give
    // back the zero message.
    EXPECT_EQ(cipher.DecryptData(withStoredLength(28, 32), kPassword), Bytes(28, 0))
        << "the largest length that fits one block";
    EXPECT_EQ(cipher.DecryptData(withStoredLength(60, 64), kPassword), Bytes(60, 0));
}

TEST(CRijndaelContainerTest, ResultsDoNotDependOnEarlierCallsOrChangeArguments) {
    const Bytes message = FromHex("48656c6c6f2c20776f726c64");
    const Bytes otherPassword = FromHex("ff");
    CRijndael reused;
    // Arguments the caller may change, so that a cipher that wrote into them (through a cast)
    // would be seen; each is compared with a copy made before the calls.
    ByteArray messageArgument = message;
    ByteArray passwordArgument = kPassword;
    // A refused container, 33 bytes and so not whole blocks, comes first, so that anything it left
    // behind in the cipher would show in the calls after it.
    EXPECT_FALSE(reused.DecryptData(Bytes(33, 1), kPassword).has_value());
    const ByteArray first = reused.EncryptData(messageArgument, otherPassword);
    const ByteArray second = reused.EncryptData(messageArgument, passwordArgument);
    // Each result of the reused cipher is matched against a fresh cipher's, so neither the earlier
    // refusal nor the change of password carries over.
    EXPECT_EQ(first, CRijndael().EncryptData(message, otherPassword));
    EXPECT_EQ(second, CRijndael().EncryptData(message, kPassword));
    ASSERT_TRUE(second.has_value());
    ByteArray containerArgument = second;
    const Bytes containerBefore = *second;
    EXPECT_EQ(reused.DecryptData(containerArgument, passwordArgument), message);
    EXPECT_EQ(messageArgument, FromHex("48656c6c6f2c20776f726c64"));
    EXPECT_EQ(passwordArgument, kPassword);
    EXPECT_EQ(containerArgument, containerBefore);
}

}  // namespace
}  // namespace orvane
