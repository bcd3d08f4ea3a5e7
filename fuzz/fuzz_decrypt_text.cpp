// Fuzzes reading stored data: any bytes as ProtectedData, decrypted and parsed as account text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/mdlAES.h"
#include "fuzz/ParseIntoFreshTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const ByteArray input = Bytes(data, data + size);
    const std::u16string passPhrase = GetPassPhrase();
    const std::u16string text = DecryptText(input, passPhrase);

    // The caller's array is never changed.
    if (*input != Bytes(data, data + size)) __builtin_trap();
    // A decrypted text always ends in NUL, so writing it again must give it back exactly.
    if (!text.empty() && DecryptText(EncryptText(text, passPhrase), passPhrase) != text) {
        __builtin_trap();
    }

    ParseIntoFreshTable(text);
    return 0;
}
