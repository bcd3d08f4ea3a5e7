// The exact bytes the launcher reads, for the pass phrase it ships with: a change to the phrase,
// its escaping or the byte form would make every stored list unreadable to it.
#include <gtest/gtest.h>

#include <string>

#include "BuildSettings.h"
#include "crypto/mdlAES.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Computed independently with libmcrypt 2.5.8 (rijndael-256, ECB) over the container of the
// account text below: length 41 little-endian, the 41-byte form of the text, zero fill to 64,
// under the key made of the phrase's first eight characters, each followed by three zero bytes.
const Bytes kOneAccount = {
    0x0F, 0xCF, 0x96, 0xD8, 0xC5, 0x82, 0x9A, 0xAF, 0x1F, 0xC1, 0xB1, 0x3D, 0xB6, 0xB8, 0x77, 0xCA,
    0x7F, 0xE4, 0x0E, 0x22, 0x24, 0x6F, 0x0D, 0x6D, 0x60, 0xB9, 0xC5, 0x19, 0x3B, 0xE1, 0x92, 0x23,
    0x0E, 0xDE, 0x2E, 0xC1, 0x7A, 0x21, 0x85, 0x5F, 0x43, 0x45, 0xCC, 0xAF, 0x64, 0x82, 0x40, 0x8A,
    0x76, 0xBA, 0x41, 0xD0, 0xE0, 0x37, 0x86, 0x8F, 0xEB, 0x89, 0x91, 0x89, 0xC1, 0x27, 0x70, 0xFB,
};

TEST(LauncherBytesTest, OneAccountUnderTheShippedPassPhrase) {
    if (!build_settings::kPassPhraseIsShipped) {
        GTEST_SKIP() << "built with a pass phrase of its own (ORVANE_PASSPHRASE)";
    }
    const std::u16string accountText = u"OVanna\0pw\0\0"s;
    EXPECT_EQ(EncryptText(accountText, GetPassPhrase()), kOneAccount);
    EXPECT_EQ(DecryptText(kOneAccount, GetPassPhrase()), accountText);
}

}  // namespace
}  // namespace orvane
