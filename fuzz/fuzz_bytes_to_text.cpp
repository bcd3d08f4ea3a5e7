// Fuzzes the byte form of texts: any bytes through BytesToText, then parsed as account text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/mdlAES.h"
#include "fuzz/ParseIntoFreshTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::u16string text = BytesToText(Bytes(data, data + size));

    // Lengths 4n - 3 give n units ending in NUL; every other length gives the empty text.
    const bool validLength = size % 4 == 1;
    if (validLength != !text.empty()) __builtin_trap();
    if (validLength) {
        if (text.size() != (size - 1) / 4 + 1 || text.back() != u'\0') __builtin_trap();
        // Back to bytes: same length, the units' two bytes kept, the unread ones zero.
        const Bytes back = TextToBytes(text);
        if (back.size() != size) __builtin_trap();
        for (std::size_t k = 0; k + 1 < text.size(); ++k) {
            if (back[4 * k] != data[4 * k] || back[4 * k + 1] != data[4 * k + 1] ||
                back[4 * k + 2] != 0 || back[4 * k + 3] != 0) {
                __builtin_trap();
            }
        }
        if (back[size - 1] != 0) __builtin_trap();
    }

    ParseIntoFreshTable(text);
    return 0;
}
