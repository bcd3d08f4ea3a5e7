// Rijndael block cipher and the length-prefixed ECB container the launcher reads.
#include "crypto/CRijndael.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <type_traits>
#include <utility>

#include "crypto/RijndaelAesInstructions.h"

namespace orvane {

namespace {

// Containers are padded up to a multiple of this size, and any input whose size is not a multiple
// of it is refused, on both the whole-buffer and the piece-by-piece paths.
constexpr std::size_t kBlockBytes = 32;  // the container always uses Nb = 8
constexpr std::size_t kKeyBytes = 32;    // and Nk = 8
// This is the container's leading length field, packed little-endian like every word here and read
// back as a signed 32-bit value.
constexpr std::size_t kLengthBytes = 4;

// Clears a block state so that no plaintext words linger on the stack; volatile keeps the
// compiler from dropping stores it sees as dead.
void ClearState(std::uint32_t* state, std::size_t words) {
    volatile std::uint32_t* p = state;
    for (std::size_t i = 0; i < words; ++i) p[i] = 0;
}

}  // namespace

// The constructor builds no tables: each public call runs BuildTables and SetupKey itself. Whether
// the instruction path is used is decided once here.
CRijndael::CRijndael()
    : InvMixCoef{0x0B, 0x0D, 0x09, 0x0E}, UseAesInstructions(RijndaelAesInstructionsAvailable()) {}

bool CRijndael::IsArrayUsable(const ByteArray& bytArray) { return bytArray.has_value(); }

// Multiplies through logarithms to base 3, as a * b = 3^(log a + log b). Zero has no logarithm, so
// it is answered first. Example: if both logs are 254, the sum 508 reduces to 253.
std::uint8_t CRijndael::GfMul(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    // The sum can reach 510, so it is formed in a wider type before the reduction.
    const unsigned sum = static_cast<unsigned>(LogTable[a]) + LogTable[b];
    return PowTable[sum % 255];
}

// Substitutes each of the word's four bytes through SBox, keeping each byte in its own position.
std::uint32_t CRijndael::SubWord(std::uint32_t word) const {
    return PackWord(SBox[ByteOf(word, 0)], SBox[ByteOf(word, 1)], SBox[ByteOf(word, 2)],
                    SBox[ByteOf(word, 3)]);
}

// Each output byte is a GF(2^8) dot product of the column with the coefficients, which are rotated
// one byte per row. Example: result[3] uses 0B,0D,09,0E, and result[0] ends with 0E,0B,0D,09. This
// gives the standard inverse column mix.
std::uint32_t CRijndael::InvMixColumn(std::uint32_t word) const {
    std::uint32_t coefficients = PackWord(InvMixCoef.data(), 0);
    std::array<std::uint8_t, 4> result{};
    for (std::size_t out = 4; out-- > 0;) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            sum ^= GfMul(ByteOf(coefficients, i), ByteOf(word, i));
        }
        result[out] = sum;
        coefficients = RotateLeft24(coefficients);
    }
    return PackWord(result.data(), 0);
}

void CRijndael::BuildTables() {
    // PowTable runs through powers of 3. Multiplying by 3 is x ^ Xtime(x). The loop starts at 2,
    // so the entries for 3^0 and 3^1 are seeded here.
    PowTable[0] = 1;
    PowTable[1] = 3;
    LogTable[0] = 0;
    LogTable[1] = 0;
    LogTable[3] = 1;
    // At i = 255 the powers wrap round to 1, so LogTable[1] becomes 255. Both 0 and 255 index the
    // same power modulo 255.
    for (std::size_t i = 2; i < 256; ++i) {
        PowTable[i] = static_cast<std::uint8_t>(PowTable[i - 1] ^ Xtime(PowTable[i - 1]));
        LogTable[PowTable[i]] = static_cast<std::uint8_t>(i);
    }

    SBox[0] = 0x63;
    InvSBox[0x63] = 0;
    for (std::size_t x = 1; x < 256; ++x) {
        // v is the multiplicative inverse of x, since 3^(255 - log x) * 3^(log x) = 1. The four
        // rotations and the XOR with 0x63 then apply the affine step. Zero has no inverse and is
        // mapped to 0x63 directly.
        std::uint8_t v = PowTable[255u - LogTable[x]];
        std::uint8_t s = v;
        for (int n = 0; n < 4; ++n) {
            v = RotateByteLeft1(v);
            s ^= v;
        }
        s ^= 0x63;
        SBox[x] = s;
        InvSBox[s] = static_cast<std::uint8_t>(x);
    }

    // Each round constant doubles the previous one in GF(2^8): 1, 2, 4, ... 0x80, then 0x1B, 0x36.
    RoundConst[0] = 1;
    for (std::size_t i = 1; i < RoundConst.size(); ++i) {
        RoundConst[i] = Xtime(static_cast<std::uint8_t>(RoundConst[i - 1]));
    }

    // EncTable[x] is the mixed column (2s, s, s, 3s) for a byte s in row 0. DecTable holds (0E,
    // 09, 0D, 0B) times the inverse S-box value. TransformBlock rotates these entries to serve
    // rows 1 to 3.
    for (std::size_t x = 0; x < 256; ++x) {
        const std::uint8_t s = SBox[x];
        const std::uint8_t s2 = Xtime(s);
        EncTable[x] = PackWord(s2, s, s, static_cast<std::uint8_t>(s ^ s2));
        const std::uint8_t t = InvSBox[x];
        DecTable[x] = PackWord(GfMul(InvMixCoef[3], t), GfMul(InvMixCoef[2], t),
                               GfMul(InvMixCoef[1], t), GfMul(InvMixCoef[0], t));
    }
}

void CRijndael::SetupKey(std::int32_t nb, std::int32_t nk, const std::uint8_t* key) {
    assert((nb == 4 || nb == 6 || nb == 8) && (nk == 4 || nk == 6 || nk == 8));
    Nb = nb;
    Nk = nk;
    // Example: with nb = nk = 8 there are 14 rounds, so n = 8 * 15 = 120 schedule words, which
    // exactly fills EncKey and DecKey.
    Nr = std::max(nb, nk) + 6;

    const std::size_t columns = static_cast<std::size_t>(Nb);
    const std::size_t c1 = 1;
    // Example: with 8 columns, column 0 gets EncShift {1,3,4} and DecShift {7,5,4}. These are the
    // same offsets EncryptBlock and DecryptBlock pass to TransformBlock.
    const std::size_t c2 = columns < 8 ? 2 : 3;
    const std::size_t c3 = columns < 8 ? 3 : 4;
    for (std::size_t j = 0; j < columns; ++j) {
        EncShift[3 * j] = static_cast<std::uint8_t>((j + c1) % columns);
        EncShift[3 * j + 1] = static_cast<std::uint8_t>((j + c2) % columns);
        EncShift[3 * j + 2] = static_cast<std::uint8_t>((j + c3) % columns);
        DecShift[3 * j] = static_cast<std::uint8_t>((columns + j - c1) % columns);
        DecShift[3 * j + 1] = static_cast<std::uint8_t>((columns + j - c2) % columns);
        DecShift[3 * j + 2] = static_cast<std::uint8_t>((columns + j - c3) % columns);
    }

    const std::size_t n = columns * static_cast<std::size_t>(Nr + 1);
    const std::size_t keyWords = static_cast<std::size_t>(Nk);
    // The first Nk schedule words are the key itself, read four bytes at a time.
    for (std::size_t i = 0; i < keyWords; ++i) EncKey[i] = PackWord(key, 4 * i);

    std::size_t pass = 0;
    // Each pass fills up to Nk words. Its first word takes the previous word rotated by one byte,
    // substituted, and XORed with the round constant in its low byte. The j + i < n bounds stop
    // the last pass at n. A 4-word key under an 8-word block uses 29 passes, which fits
    // RoundConst.
    for (std::size_t j = keyWords; j < n; j += keyWords, ++pass) {
        EncKey[j] = EncKey[j - keyWords] ^ SubWord(RotateLeft24(EncKey[j - 1])) ^
                    static_cast<std::uint32_t>(RoundConst[pass]);
        if (keyWords <= 6) {
            for (std::size_t i = 1; i < keyWords && j + i < n; ++i) {
                EncKey[j + i] = EncKey[j + i - keyWords] ^ EncKey[j + i - 1];
            }
        } else {
            for (std::size_t i = 1; i < 4 && j + i < n; ++i) {
                EncKey[j + i] = EncKey[j + i - keyWords] ^ EncKey[j + i - 1];
            }
            // Only keys of more than six words substitute the word halfway through each group,
            // without rotating it.
            if (j + 4 < n) EncKey[j + 4] = EncKey[j + 4 - keyWords] ^ SubWord(EncKey[j + 3]);
            for (std::size_t i = 5; i < keyWords && j + i < n; ++i) {
                EncKey[j + i] = EncKey[j + i - keyWords] ^ EncKey[j + i - 1];
            }
        }
    }

    // Equivalent inverse cipher: round keys in reverse order, the inner ones through
    // InvMixColumn so that decryption rounds have the same shape as encryption rounds.
    for (std::size_t j = 0; j < columns; ++j) DecKey[n - columns + j] = EncKey[j];
    // Example for 8 columns: DecKey[8..15] = InvMixColumn(EncKey[104..111]), and DecKey[104..111]
    // = InvMixColumn(EncKey[8..15]).
    for (std::size_t i = columns; i < n - columns; i += columns) {
        for (std::size_t j = 0; j < columns; ++j) {
            DecKey[n - columns - i + j] = InvMixColumn(EncKey[i + j]);
        }
    }
    // The last encryption round key becomes the first decryption round key, and the first becomes
    // the last.
    for (std::size_t j = n - columns; j < n; ++j) DecKey[j - (n - columns)] = EncKey[j];
}

namespace {

// Runs f(0) ... f(kCount - 1) with each index a compile-time constant.
template <std::size_t kCount, typename F>
inline void ForEachColumn(F&& f) {
    // The fold expression expands one call per column, so each x[j] and y[j] index is a constant.
    [&]<std::size_t... J>(std::index_sequence<J...>) {
        (f(std::integral_constant<std::size_t, J>{}), ...);
    }
    (std::make_index_sequence<kCount>{});
}

}  // namespace

// The block goes through an initial round-key XOR, then Nr - 1 table rounds, then a final round.
// The final round looks up plain S-box bytes and mixes no columns. Rotating a byte left by 8, 16
// or 24 bits places it in row 1, 2 or 3.
template <std::size_t kColumns, std::size_t kOffset1, std::size_t kOffset2, std::size_t kOffset3>
void CRijndael::TransformBlock(std::uint8_t* block, const std::uint32_t* schedule,
                               const std::uint32_t* table, const std::uint8_t* box) const {
    std::array<std::uint32_t, kColumns> x;
    std::array<std::uint32_t, kColumns> y;
    const std::uint32_t* key = schedule;

    ForEachColumn<kColumns>([&](auto j) { x[j] = PackWord(block, 4 * j) ^ key[j]; });
    for (std::int32_t round = 1; round < Nr; ++round) {
        key += kColumns;
        ForEachColumn<kColumns>([&](auto j) {
            y[j] = key[j] ^ table[ByteOf(x[j], 0)] ^
                   RotateLeft8(table[ByteOf(x[(j + kOffset1) % kColumns], 1)]) ^
                   RotateLeft16(table[ByteOf(x[(j + kOffset2) % kColumns], 2)]) ^
                   RotateLeft24(table[ByteOf(x[(j + kOffset3) % kColumns], 3)]);
        });
        // The whole state is replaced at once, because every y[j] reads several columns of the
        // previous x.
        x = y;
    }
    key += kColumns;
    ForEachColumn<kColumns>([&](auto j) {
        y[j] = key[j] ^ box[ByteOf(x[j], 0)] ^
               RotateLeft8(box[ByteOf(x[(j + kOffset1) % kColumns], 1)]) ^
               RotateLeft16(box[ByteOf(x[(j + kOffset2) % kColumns], 2)]) ^
               RotateLeft24(box[ByteOf(x[(j + kOffset3) % kColumns], 3)]);
    });
    // The state is unpacked low byte first, the same order it was packed in, so the bytes return
    // to their places.
    ForEachColumn<kColumns>([&](auto j) { UnpackWord(y[j], block, 4 * j); });
    ClearState(x.data(), x.size());
    ClearState(y.data(), y.size());
}

void CRijndael::EncryptBlock(std::uint8_t* block) {
    const auto* key = EncKey.data();
    const auto* table = EncTable.data();
    switch (Nb) {
        case 4:
            return TransformBlock<4, 1, 2, 3>(block, key, table, SBox.data());
        case 6:
            return TransformBlock<6, 1, 2, 3>(block, key, table, SBox.data());
        case 8:
            // For 8 columns, rows 1, 2 and 3 shift by 1, 3 and 4 columns.
            return TransformBlock<8, 1, 3, 4>(block, key, table, SBox.data());
        default:
            assert(false && "SetupKey first");
    }
}

void CRijndael::DecryptBlock(std::uint8_t* block) {
    const auto* key = DecKey.data();
    const auto* table = DecTable.data();
    switch (Nb) {
        case 4:
            // Decryption offsets are the column count minus the encryption offsets: 3,2,1 for 4
            // columns, 5,4,3 for 6, and 7,5,4 for 8.
            return TransformBlock<4, 3, 2, 1>(block, key, table, InvSBox.data());
        case 6:
            return TransformBlock<6, 5, 4, 3>(block, key, table, InvSBox.data());
        case 8:
            return TransformBlock<8, 7, 5, 4>(block, key, table, InvSBox.data());
        default:
            assert(false && "SetupKey first");
    }
}

void CRijndael::EncryptBlocks(std::uint8_t* data, std::size_t count) {
    assert(Nb == 8);
    // Both paths read the same schedules. DecKey is laid out for the equivalent inverse cipher,
    // the round form that the AES decryption instructions compute.
    if (UseAesInstructions) return EncryptBlocksWithAesInstructions(data, count, EncKey.data(), Nr);
    for (std::size_t n = 0; n < count; ++n) EncryptBlock(data + n * kBlockBytes);
}

void CRijndael::DecryptBlocks(std::uint8_t* data, std::size_t count) {
    assert(Nb == 8);
    if (UseAesInstructions) return DecryptBlocksWithAesInstructions(data, count, DecKey.data(), Nr);
    for (std::size_t n = 0; n < count; ++n) DecryptBlock(data + n * kBlockBytes);
}

namespace {

// The first 32 password bytes, zero-filled when the password is shorter.
std::array<std::uint8_t, kKeyBytes> KeyFromPassword(const Bytes& password) {
    std::array<std::uint8_t, kKeyBytes> key{};
    // Bytes of the password past the 32nd are ignored, so passwords that share their first 32
    // bytes give the same key.
    std::copy_n(password.begin(), std::min(password.size(), kKeyBytes), key.begin());
    return key;
}

}  // namespace

ByteArray CRijndael::EncryptData(const ByteArray& bytMessage, const ByteArray& bytPassword) {
    if (!IsArrayUsable(bytMessage) || !IsArrayUsable(bytPassword)) return std::nullopt;
    const Bytes& message = *bytMessage;
    // DecryptData reads the length field as signed, so a longer message could never come back.
    if (message.empty() ||
        message.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }

    const std::array<std::uint8_t, kKeyBytes> key = KeyFromPassword(*bytPassword);
    BuildTables();
    SetupKey(8, 8, key.data());

    const std::size_t length = message.size();
    std::size_t size = length + kLengthBytes;
    // Example: a 100-byte message needs 104 bytes, rounded up to 128 (four blocks). A 28-byte
    // message fills exactly one 32-byte block.
    if (size % kBlockBytes != 0) size += kBlockBytes - size % kBlockBytes;

    Bytes container(kLengthBytes);
    container.reserve(size);
    UnpackWord(static_cast<std::uint32_t>(length), container.data(), 0);
    container.insert(container.end(), message.begin(), message.end());
    // The bytes after the message are zero before encryption. DecryptData only drops them; it does
    // not check them.
    container.resize(size, 0);
    EncryptBlocks(container.data(), size / kBlockBytes);
    return container;
}

ByteArray CRijndael::DecryptData(const ByteArray& bytIn, const ByteArray& bytPassword) {
    if (!IsArrayUsable(bytIn) || !IsArrayUsable(bytPassword)) return std::nullopt;
    const Bytes& input = *bytIn;
    const std::size_t size = input.size();
    if (size == 0 || size % kBlockBytes != 0) return std::nullopt;

    const std::array<std::uint8_t, kKeyBytes> key = KeyFromPassword(*bytPassword);
    BuildTables();
    SetupKey(8, 8, key.data());

    // The input is copied so that the caller's container stays encrypted.
    Bytes buffer(input);
    DecryptBlocks(buffer.data(), size / kBlockBytes);

    const auto length = static_cast<std::int32_t>(PackWord(buffer.data(), 0));
    // A stored length with its top bit set reads as negative and fails the first test. Example: in
    // a 64-byte container, a length of 61 is refused, since only 60 bytes follow the field.
    if (length < 1 || static_cast<std::size_t>(length) > size - kLengthBytes) return std::nullopt;
    // The message is cut out of the buffer in place: a container can run to megabytes.
    buffer.erase(buffer.begin(), buffer.begin() + kLengthBytes);
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

bool CRijndael::DecryptData(const Bytes& input, const ByteArray& bytPassword, MessageSink& sink) {
    return DecryptPieces(input.data(), nullptr, input.size(), bytPassword, sink);
}

bool CRijndael::DecryptDataInPlace(std::uint8_t* data, std::size_t size,
                                   const ByteArray& bytPassword, MessageSink& sink) {
    return DecryptPieces(data, data, size, bytPassword, sink);
}

bool CRijndael::DecryptPieces(const std::uint8_t* input, std::uint8_t* inPlace, std::size_t size,
                              const ByteArray& bytPassword, MessageSink& sink) {
    if (!IsArrayUsable(bytPassword)) return false;
    if (size == 0 || size % kBlockBytes != 0) return false;

    const std::array<std::uint8_t, kKeyBytes> key = KeyFromPassword(*bytPassword);
    BuildTables();
    SetupKey(8, 8, key.data());

    // A piece of a few blocks keeps the processor's AES pipeline full and stays in the cache.
    constexpr std::size_t kPieceBytes = 256 * kBlockBytes;
    std::array<std::uint8_t, kPieceBytes> copied;
    std::size_t length = 0;
    // Each piece is up to 256 blocks (8192 bytes). Only the first piece carries the length field.
    for (std::size_t at = 0; at < size; at += kPieceBytes) {
        const std::size_t count = std::min(kPieceBytes, size - at);
        std::uint8_t* piece = inPlace != nullptr ? inPlace + at : copied.data();
        if (inPlace == nullptr) std::copy_n(input + at, count, piece);
        DecryptBlocks(piece, count / kBlockBytes);
        std::size_t from = 0;
        if (at == 0) {
            // The length is checked, and offered to Begin, before any piece is taken. So on
            // refusal the sink has received nothing.
            const auto stored = static_cast<std::int32_t>(PackWord(piece, 0));
            if (stored < 1 || static_cast<std::size_t>(stored) > size - kLengthBytes ||
                !sink.Begin(static_cast<std::size_t>(stored))) {
                // The copy buffer may hold the decrypted first piece, so it is cleared before
                // returning.
                std::fill(copied.begin(), copied.end(), 0);
                return false;
            }
            // From here on, length is the message's end offset within the container, counting the
            // 4-byte field.
            length = static_cast<std::size_t>(stored) + kLengthBytes;
            from = kLengthBytes;
        }
        // Example: a 16384-byte container holding a 10000-byte message. Piece 0 takes bytes 4 to
        // 8191 (8188 bytes). Piece 1 takes 1812 bytes, then passes the remaining 6380 to TakeFill.
        const std::size_t end = std::min(count, length > at ? length - at : 0);
        if (end > from) sink.Take(piece + from, end - from);
        const std::size_t fill = std::max(from, end);
        if (count > fill) sink.TakeFill(piece + fill, count - fill);
    }
    // No plaintext is left behind on the stack.
    std::fill(copied.begin(), copied.end(), 0);
    return true;
}

}  // namespace orvane
