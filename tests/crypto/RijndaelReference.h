// A plain byte-oriented Rijndael, written from the algorithm's definition for the tests only:
// field arithmetic by shift-and-add, the S-box by brute-force inversion, the state as a byte
// matrix. Slow and obvious, it shares no table or code with CRijndael.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::test {

// Bytes from a hex string; spaces are skipped.
inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    auto nibble = [](char c) {
        return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
        ++i;
    }
    return bytes;
}

using Column = std::array<std::uint8_t, 4>;

inline std::uint8_t RefMul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((b & 1) != 0) product ^= a;
        const bool carry = (a & 0x80) != 0;
        a = static_cast<std::uint8_t>(a << 1);
        if (carry) a ^= 0x1B;
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

inline std::uint8_t RefSBox(std::uint8_t x) {
    std::uint8_t inverse = 0;
    for (unsigned candidate = 1; candidate < 256 && x != 0; ++candidate) {
        if (RefMul(x, static_cast<std::uint8_t>(candidate)) == 1) {
            inverse = static_cast<std::uint8_t>(candidate);
            break;
        }
    }
    // Affine map: bit i = b(i) ^ b(i+4) ^ b(i+5) ^ b(i+6) ^ b(i+7) ^ c(i), indices mod 8, c = 0x63.
    const unsigned v = inverse;
    unsigned result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned bit = ((v >> i) ^ (v >> ((i + 4) % 8)) ^ (v >> ((i + 5) % 8)) ^
                              (v >> ((i + 6) % 8)) ^ (v >> ((i + 7) % 8)) ^ (0x63u >> i)) &
                             1u;
        result |= bit << i;
    }
    return static_cast<std::uint8_t>(result);
}

// Encrypts one block of 4 * nb bytes under a key of 4 * nk bytes; nb and nk are 4, 6 or 8.
inline std::vector<std::uint8_t> RefEncryptBlock(std::size_t nb, std::size_t nk,
                                                 const std::vector<std::uint8_t>& key,
                                                 const std::vector<std::uint8_t>& input) {
    std::array<std::uint8_t, 256> sbox{};
    for (std::size_t x = 0; x < 256; ++x) sbox[x] = RefSBox(static_cast<std::uint8_t>(x));
    const std::size_t nr = (nb > nk ? nb : nk) + 6;

    // Key expansion, one four-byte word at a time.
    const std::size_t words = nb * (nr + 1);
    std::vector<Column> w(words);
    for (std::size_t i = 0; i < nk; ++i) {
        for (std::size_t r = 0; r < 4; ++r) w[i][r] = key[4 * i + r];
    }
    std::uint8_t rcon = 1;
    for (std::size_t i = nk; i < words; ++i) {
        Column t = w[i - 1];
        if (i % nk == 0) {
            t = {sbox[t[1]], sbox[t[2]], sbox[t[3]], sbox[t[0]]};  // SubWord(RotWord)
            t[0] ^= rcon;
            rcon = RefMul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : t) b = sbox[b];
        }
        for (std::size_t r = 0; r < 4; ++r) w[i][r] = w[i - nk][r] ^ t[r];
    }

    // state[c][r] is input byte 4c + r: row r of column c.
    std::vector<Column> state(nb);
    for (std::size_t c = 0; c < nb; ++c) {
        for (std::size_t r = 0; r < 4; ++r) state[c][r] = input[4 * c + r];
    }
    auto addRoundKey = [&](std::size_t round) {
        for (std::size_t c = 0; c < nb; ++c) {
            for (std::size_t r = 0; r < 4; ++r) state[c][r] ^= w[round * nb + c][r];
        }
    };
    // ShiftRows offsets of rows 0..3; a 256-bit block uses 1, 3, 4.
    const std::size_t offsets[4] = {0, 1, nb == 8 ? 3u : 2u, nb == 8 ? 4u : 3u};

    addRoundKey(0);
    for (std::size_t round = 1; round <= nr; ++round) {
        for (auto& column : state) {
            for (auto& b : column) b = sbox[b];
        }
        const std::vector<Column> before = state;
        for (std::size_t c = 0; c < nb; ++c) {
            for (std::size_t r = 1; r < 4; ++r) state[c][r] = before[(c + offsets[r]) % nb][r];
        }
        if (round != nr) {
            for (auto& column : state) {
                const Column a = column;
                for (std::size_t r = 0; r < 4; ++r) {
                    column[r] =
                        static_cast<std::uint8_t>(RefMul(a[r], 2) ^ RefMul(a[(r + 1) % 4], 3) ^
                                                  a[(r + 2) % 4] ^ a[(r + 3) % 4]);
                }
            }
        }
        addRoundKey(round);
    }

    std::vector<std::uint8_t> output(4 * nb);
    for (std::size_t c = 0; c < nb; ++c) {
        for (std::size_t r = 0; r < 4; ++r) output[4 * c + r] = state[c][r];
    }
    return output;
}

}  // namespace orvane::test
