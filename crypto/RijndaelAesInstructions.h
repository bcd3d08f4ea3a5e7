// Rijndael with 32-byte blocks on the processor's AES instructions, where it has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Whether this processor can run the two routines below (x86 with AES and SSSE3). Always false
// on other processors and compilers; the table-driven rounds are then the only ones.
bool RijndaelAesInstructionsAvailable();

// Encrypt or decrypt `blocks` consecutive 32-byte blocks in place with `rounds` rounds. The
// schedule holds rounds + 1 round keys of 8 words each, laid out as CRijndael's EncKey and DecKey
// (decryption keys in reverse order, the inner ones through InvMixColumn). Same results as the
// table-driven rounds, byte for byte. Call only when RijndaelAesInstructionsAvailable().
void EncryptBlocksWithAesInstructions(std::uint8_t* data, std::size_t blocks,
                                      const std::uint32_t* schedule, int rounds);
void DecryptBlocksWithAesInstructions(std::uint8_t* data, std::size_t blocks,
                                      const std::uint32_t* schedule, int rounds);

}  // namespace orvane
