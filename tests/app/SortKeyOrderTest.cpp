// Ordering items by their sort keys, against a plain stable sort of the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/SortKeyOrder.h"

namespace orvane {
namespace {

// The reference order: indices stably sorted by comparing the keys byte by byte as unsigned
// values. A key sorts before any longer key it begins, and equal keys keep their index order.
std::vector<std::size_t> PlainOrder(const std::vector<std::string>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(
            keys[a].begin(), keys[a].end(), keys[b].begin(), keys[b].end(), [](char x, char y) {
                // Where char is signed, bytes above 0x7F would otherwise compare as negative and
                // sort before 0x01.
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
    return order;
}

// Adds the keys in order, so item i of the result stands for keys[i], as in PlainOrder.
std::vector<std::size_t> Ordered(const std::vector<std::string>& keys) {
    SortKeys sortKeys;
    for (const std::string& key : keys) sortKeys.Add(key);
    return OrderBySortKeys(sortKeys);
}

TEST(SortKeyOrderTest, OrdersAsAStableSortOfTheBytes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
    };
    // With this 30-byte run the last case's keys differ only after it and, apart from the shorter
    // ones, only past eight further bytes.
    const std::string shared(30, '\x2A');
    const Case cases[] = {
        {"no items", {}},
        {"one item", {"b"}},
        {"equal keys keep their order", {"b", "a", "b", "a", "b"}},
        {"a key before every key it begins", {"abc", "ab", "abcd", "", "a"}},
        {"bytes above 0x7F sort after those below", {"\x80"s, "\x7F"s, "\xFF"s, "\x01"s}},
        {"zero bytes inside keys", {"a\0b"s, "a"s, "a\0"s, "a\0a"s, "a\0b"s}},
        {"differences past the first eight bytes after a shared beginning",
         {shared + "12345678z", shared + "12345678a", shared + "1234567", shared + "12345678",
          shared + "12345678a", shared}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ordered(c.keys), PlainOrder(c.keys));
    }
}

TEST(SortKeyOrderTest, ManyRandomKeysWithLongSharedBeginnings) {
    using namespace std::string_literals;
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        // Every key in a round starts with the same run of 0 to 39 copies of one random byte.
        const std::string beginning(random() % 40, static_cast<char>(random() % 256));
        std::vector<std::string> keys;
        for (int i = 0; i < 3000; ++i) {
            std::string key = beginning;
            if (round % 2 == 0) {
                // Few distinct bytes and lengths, so that ties and keys ending early are common.
                const std::size_t length = random() % 14;
                for (std::size_t b = 0; b < length; ++b) {
                    // Picks one of the first five bytes of the literal: 0x00, 0x01, 0x7F, 0x80 or
                    // 0xFF.
                    key += "\x00\x01\x7F\x80\xFF"[random() % 5];
                }
            } else {
                // A few pieces of a few kinds: many keys tie over several steps of eight bytes.
                const std::string pieces[] = {"\x01"s, "\x80\x80\x80\x80\x80"s,
                                              "\0\0\x7F\x7F\0\0\x7F\x7F\xFF"s};
                // Appends 0 to 8 pieces, so some keys are the beginning alone.
                for (std::size_t piece = random() % 9; piece > 0; --piece)
                    key += pieces[random() % 3];
            }
            keys.push_back(key);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(Ordered(keys), PlainOrder(keys));
    }
}

}  // namespace
}  // namespace orvane
