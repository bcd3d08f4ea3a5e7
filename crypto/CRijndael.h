// Rijndael with 256-bit blocks and keys inside the launcher's length-prefixed container.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/ByteArray.h"

namespace orvane {

// Table-driven on 32-bit words, or on the processor's AES instructions for the container's
// 8-column blocks where it has them. Every public call rebuilds all tables and both key schedules,
// so no result depends on an earlier call; an object serves one caller at a time. Failures are
// reported only as an unset result, and the object stays usable after one.
// Takes a container's message as CRijndael::DecryptData finds it, piece by piece, so that a
// caller that turns it into something else never holds a decrypted copy of the whole.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // The message's length in bytes (at least 1), before any piece; false stops the decryption.
    virtual bool Begin(std::size_t length) = 0;
    // The next `count` bytes of the message. Every piece begins at a multiple of 4 bytes into the
    // message, so a group of four never spans two pieces.
    virtual void Take(const std::uint8_t* bytes, std::size_t count) = 0;
    // The next `count` bytes of the fill after the message, once all of it was taken.
    virtual void TakeFill(const std::uint8_t* bytes, std::size_t count) {
        static_cast<void>(bytes);
        static_cast<void>(count);
    }
};

class CRijndael {
  public:
    CRijndael();

    // The container for `bytMessage` (at least one byte): its length as 4 little-endian bytes,
    // the message, zero fill to a multiple of 32 bytes, each 32-byte block encrypted on its own
    // (ECB). The key is the first 32 password bytes, zero-filled. Unset when the message is
    // unset, empty or too long for the length field, or the password is unset.
    ByteArray EncryptData(const ByteArray& bytMessage, const ByteArray& bytPassword);

    // The message inside a container made by EncryptData with the same key's first 32 bytes.
    // Unset when an argument is unset, the input is empty or not a multiple of 32 bytes long,
    // or the stored length is below 1 or beyond the input.
    ByteArray DecryptData(const ByteArray& bytIn, const ByteArray& bytPassword);
    // The same message handed to `sink` as it is decrypted, a few blocks at a time, `input` left
    // as it is. False, and no piece taken, when DecryptData would give an unset result or Begin
    // refused the length.
    bool DecryptData(const Bytes& input, const ByteArray& bytPassword, MessageSink& sink);
    // The same, each piece decrypted where it lies in `data`, so that no copy is made: the sink
    // may write into the bytes before the piece it is handed, which it has taken. On false the
    // bytes may be partly decrypted.
    bool DecryptDataInPlace(std::uint8_t* data, std::size_t size, const ByteArray& bytPassword,
                            MessageSink& sink);

  private:
    friend struct CRijndaelTestAccess;

    static bool IsArrayUsable(const ByteArray& bytArray);

    // Both DecryptData's with a sink: the pieces are copied from `input` to be decrypted, or
    // decrypted in `inPlace` where that is given.
    bool DecryptPieces(const std::uint8_t* input, std::uint8_t* inPlace, std::size_t size,
                       const ByteArray& bytPassword, MessageSink& sink);

    void BuildTables();
    // nb and nk are each 4, 6 or 8 words; key holds at least 4 * nk bytes.
    void SetupKey(std::int32_t nb, std::int32_t nk, const std::uint8_t* key);
    // Transform 4 * Nb bytes in place with the current key schedule.
    void EncryptBlock(std::uint8_t* block);
    void DecryptBlock(std::uint8_t* block);
    // The same over `count` consecutive blocks of 32 bytes (Nb = 8), on the processor's AES
    // instructions when UseAesInstructions, block by block through the tables otherwise.
    void EncryptBlocks(std::uint8_t* data, std::size_t count);
    void DecryptBlocks(std::uint8_t* data, std::size_t count);
    // The rounds both directions share; `schedule`, `table` and `box` are either the encryption
    // or the decryption members. Row r of column j comes from column (j + kOffset r) mod
    // kColumns, the sources SetupKey writes into EncShift and DecShift; with them known at compile
    // time the state can live in registers.
    template <std::size_t kColumns, std::size_t kOffset1, std::size_t kOffset2,
              std::size_t kOffset3>
    void TransformBlock(std::uint8_t* block, const std::uint32_t* schedule,
                        const std::uint32_t* table, const std::uint8_t* box) const;

    // Words pack four bytes with the first one least significant.
    static constexpr std::uint32_t PackWord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                            std::uint8_t b3) {
        return static_cast<std::uint32_t>(b0) | static_cast<std::uint32_t>(b1) << 8 |
               static_cast<std::uint32_t>(b2) << 16 | static_cast<std::uint32_t>(b3) << 24;
    }
    static std::uint32_t PackWord(const std::uint8_t* bytes, std::size_t offset) {
        return PackWord(bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]);
    }
    static void UnpackWord(std::uint32_t word, std::uint8_t* bytes, std::size_t offset) {
        for (std::size_t r = 0; r < 4; ++r) bytes[offset + r] = ByteOf(word, r);
    }
    static constexpr std::uint8_t ByteOf(std::uint32_t word, std::size_t r) {
        return static_cast<std::uint8_t>(ShiftRight(word, 8 * r) & 0xFFu);
    }

    // Native shifts and rotations, so the mask and power-of-two tables are not needed.
    static constexpr std::uint32_t ShiftLeft(std::uint32_t word, std::size_t bits) {
        return word << bits;
    }
    static constexpr std::uint32_t ShiftRight(std::uint32_t word, std::size_t bits) {
        return word >> bits;
    }
    static constexpr std::uint32_t RotateLeft8(std::uint32_t word) {
        return ShiftLeft(word, 8) | ShiftRight(word, 24);
    }
    static constexpr std::uint32_t RotateLeft16(std::uint32_t word) {
        return ShiftLeft(word, 16) | ShiftRight(word, 16);
    }
    static constexpr std::uint32_t RotateLeft24(std::uint32_t word) {
        return ShiftLeft(word, 24) | ShiftRight(word, 8);
    }
    static constexpr std::uint8_t RotateByteLeft1(std::uint8_t b) {
        return static_cast<std::uint8_t>(b << 1 | b >> 7);
    }

    // Multiplication by 2 in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
    static constexpr std::uint8_t Xtime(std::uint8_t b) {
        return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) != 0 ? 0x1B : 0x00));
    }
    std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) const;
    std::uint32_t SubWord(std::uint32_t word) const;
    std::uint32_t InvMixColumn(std::uint32_t word) const;

    // Capacities fit the largest parameters: 3 shift entries x 8 columns, 8 words x 15 round
    // keys, and 30 round constants for an 8-word block under a 4-word key.
    std::array<std::uint8_t, 4> InvMixCoef{};
    std::array<std::uint8_t, 256> SBox{};
    std::array<std::uint8_t, 256> InvSBox{};
    std::array<std::uint8_t, 256> PowTable{};
    std::array<std::uint8_t, 256> LogTable{};
    std::array<std::uint32_t, 256> EncTable{};
    std::array<std::uint32_t, 256> DecTable{};
    std::array<std::int32_t, 30> RoundConst{};
    std::int32_t Nk = 0;
    std::int32_t Nb = 0;
    std::int32_t Nr = 0;
    std::array<std::uint8_t, 24> EncShift{};
    std::array<std::uint8_t, 24> DecShift{};
    std::array<std::uint32_t, 120> EncKey{};
    std::array<std::uint32_t, 120> DecKey{};
    // Set where the processor has them; both ways give the same bytes.
    bool UseAesInstructions;
};

}  // namespace orvane
