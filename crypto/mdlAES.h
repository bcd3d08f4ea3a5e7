// Text protection: text to bytes and back, and encryption into the launcher's container format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/ByteArray.h"
#include "crypto/TextBlock.h"

namespace orvane {

class FileSystemApi;

// The pass phrase shared with the launcher; a fresh copy at each call. Only its first eight
// characters reach the key.
std::u16string GetPassPhrase();

// ProtectedData of a text; unset only if the cipher refused its input, which no text causes.
ByteArray EncryptText(std::u16string_view text, const std::u16string& passPhrase);

// The text inside ProtectedData, or the empty text when anything fails. `data` is not changed.
std::u16string DecryptText(const ByteArray& data, const std::u16string& passPhrase);
// The same for bytes that are there; `data` is not changed and not copied whole.
std::u16string DecryptText(const Bytes& data, const std::u16string& passPhrase);
// The same, and whether EncryptText of the text with `passPhrase` gives `data` back byte for
// byte, as it does for what this program stored: then the bytes need not be kept beside it.
std::u16string DecryptText(const Bytes& data, const std::u16string& passPhrase,
                           bool& encryptsBackExactly);

// The same for the `size` bytes at the start of `block` (made with TextBlock::ForBytes), decrypted
// where they are: on true the block is the text, and the room it does not need is given back.
// False when anything fails, the bytes then no longer as they were.
bool DecryptTextInPlace(TextBlock& block, std::size_t size, const std::u16string& passPhrase,
                        bool& encryptsBackExactly);

// Byte form of a text: 4 bytes per code unit (low, high, 0, 0) but only the low byte of the last
// one, so 4n - 3 bytes; one zero byte for the empty text. Never empty.
Bytes TextToBytes(std::u16string_view text);

// Reverse of TextToBytes; the last code unit always comes back as U+0000. The empty text when
// the array is unset or its length is not of the form 4n - 3.
std::u16string BytesToText(const ByteArray& bytes);

// The code unit at a 1-based position, zero-extended.
std::uint32_t CharCodeAt(const std::u16string& text, std::size_t position);

// Overwrites the code unit at a 1-based position with the low 16 bits of `value`.
void SetCharCodeAt(std::u16string& text, std::size_t position, std::uint32_t value);

// True only when a normal file (not a folder, not hidden or system) matches `path`; wildcards
// in the last component match. Never throws. Defined beside the file operations it lists with
// (export/FileExists.cpp), so this layer depends on none above it.
bool FileExists(FileSystemApi& files, const std::u16string& path);

}  // namespace orvane
