// The 8-column Rijndael round on the processor's AES instructions.
//
// An AES round instruction works on 4 columns: row shift, S-box, column mix, round key. The
// 8-column block is two such halves, and every step but the row shift already works column by
// column. So each round first gathers into each half the bytes whose 4-column shift lands them
// where the 8-column shift would have put them; the instruction then does the rest.
#include "crypto/RijndaelAesInstructions.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVANE_AES_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <array>

namespace orvane {

#ifdef ORVANE_AES_INSTRUCTIONS

namespace {

// How many columns row r of an 8-column block moves to the left when encrypting.
constexpr std::array<int, 4> kRowShift = {0, 1, 3, 4};
// _mm_shuffle_epi8 leaves a byte zero when its index has the top bit set.
constexpr std::uint8_t kZeroByte = 0x80;

struct GatherMasks {
    std::array<std::uint8_t, 16> fromLow;   // indexes into columns 0 to 3
    std::array<std::uint8_t, 16> fromHigh;  // indexes into columns 4 to 7
};

constexpr int Modulo(int value, int divisor) { return (value % divisor + divisor) % divisor; }

// Shuffle indexes that fill output half `half` (0: columns 0 to 3, 1: columns 4 to 7). The
// instruction's own shift moves the byte at (column, row) to column - row when encrypting and
// to column + row when decrypting; that place must receive the byte the 8-column shift brings,
// from row r's shift to the left (encrypting) or to the right (decrypting).
constexpr GatherMasks MasksFor(int half, bool encrypt) {
    const int direction = encrypt ? 1 : -1;
    GatherMasks masks{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            const int landsAt = 4 * half + Modulo(column - direction * row, 4);
            const int source =
                Modulo(landsAt + direction * kRowShift[static_cast<std::size_t>(row)], 8);
            const auto index = static_cast<std::uint8_t>(4 * (source % 4) + row);
            const auto at = static_cast<std::size_t>(4 * column + row);
            masks.fromLow[at] = source < 4 ? index : kZeroByte;
            masks.fromHigh[at] = source < 4 ? kZeroByte : index;
        }
    }
    return masks;
}

constexpr std::array<GatherMasks, 2> kEncryptMasks = {MasksFor(0, true), MasksFor(1, true)};
constexpr std::array<GatherMasks, 2> kDecryptMasks = {MasksFor(0, false), MasksFor(1, false)};

#define ORVANE_TARGET_AES __attribute__((target("aes,ssse3")))

ORVANE_TARGET_AES inline __m128i Load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

struct Gather {
    __m128i fromLow;
    __m128i fromHigh;
};

ORVANE_TARGET_AES inline Gather LoadGather(const GatherMasks& masks) {
    return {Load(masks.fromLow.data()), Load(masks.fromHigh.data())};
}

ORVANE_TARGET_AES inline __m128i Gathered(__m128i low, __m128i high, const Gather& gather) {
    return _mm_or_si128(_mm_shuffle_epi8(low, gather.fromLow),
                        _mm_shuffle_epi8(high, gather.fromHigh));
}

// One half of a block through one round: a full one, or the last, which mixes no columns.
template <bool kEncrypt, bool kLast>
ORVANE_TARGET_AES inline __m128i Round(__m128i state, const std::uint32_t* key) {
    const __m128i roundKey = Load(key);
    if constexpr (kEncrypt) {
        return kLast ? _mm_aesenclast_si128(state, roundKey) : _mm_aesenc_si128(state, roundKey);
    } else {
        return kLast ? _mm_aesdeclast_si128(state, roundKey) : _mm_aesdec_si128(state, roundKey);
    }
}

// Both halves of a block through one round with the 8 round-key words at `key`.
template <bool kEncrypt, bool kLast>
ORVANE_TARGET_AES inline void BlockRound(__m128i& low, __m128i& high, const std::uint32_t* key,
                                         const Gather& toLow, const Gather& toHigh) {
    const __m128i nextLow = Gathered(low, high, toLow);
    const __m128i nextHigh = Gathered(low, high, toHigh);
    low = Round<kEncrypt, kLast>(nextLow, key);
    high = Round<kEncrypt, kLast>(nextHigh, key + 4);
}

// Both directions share this loop; they differ in the masks and the four instructions.
template <bool kEncrypt>
ORVANE_TARGET_AES void TransformBlocks(std::uint8_t* data, std::size_t blocks,
                                       const std::uint32_t* schedule, int rounds) {
    const auto& masks = kEncrypt ? kEncryptMasks : kDecryptMasks;
    const Gather toLow = LoadGather(masks[0]);
    const Gather toHigh = LoadGather(masks[1]);
    const std::uint32_t* lastKey = schedule + 8 * rounds;
    for (std::size_t n = 0; n < blocks; ++n, data += 32) {
        __m128i low = _mm_xor_si128(Load(data), Load(schedule));
        __m128i high = _mm_xor_si128(Load(data + 16), Load(schedule + 4));
        for (const std::uint32_t* key = schedule + 8; key < lastKey; key += 8) {
            BlockRound<kEncrypt, false>(low, high, key, toLow, toHigh);
        }
        BlockRound<kEncrypt, true>(low, high, lastKey, toLow, toHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + 16), high);
    }
}

}  // namespace

bool RijndaelAesInstructionsAvailable() {
    // Asked once: under a virtual machine each CPUID costs a trip to the host.
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
        return (ecx & bit_AES) != 0 && (ecx & bit_SSSE3) != 0;
    }();
    return available;
}

void EncryptBlocksWithAesInstructions(std::uint8_t* data, std::size_t blocks,
                                      const std::uint32_t* schedule, int rounds) {
    TransformBlocks<true>(data, blocks, schedule, rounds);
}

void DecryptBlocksWithAesInstructions(std::uint8_t* data, std::size_t blocks,
                                      const std::uint32_t* schedule, int rounds) {
    TransformBlocks<false>(data, blocks, schedule, rounds);
}

#else

bool RijndaelAesInstructionsAvailable() { return false; }

void EncryptBlocksWithAesInstructions(std::uint8_t*, std::size_t, const std::uint32_t*, int) {}

void DecryptBlocksWithAesInstructions(std::uint8_t*, std::size_t, const std::uint32_t*, int) {}

#endif

}  // namespace orvane
