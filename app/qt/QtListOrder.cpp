// The list box's sort order.
#include "app/qt/QtListOrder.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace orvane {

namespace {

const UChar* IcuText(QStringView text) { return reinterpret_cast<const UChar*>(text.utf16()); }

std::int32_t IcuLength(QStringView text) { return static_cast<std::int32_t>(text.size()); }

// Sort keys side by side, each ending in a NUL (the only NUL in an ICU sort key).
struct SortKeys {
    std::string bytes;
    std::vector<std::size_t> start;  // where item i's key begins

    const char* Key(std::size_t item) const { return bytes.data() + start[item]; }
};

// How many leading bytes every key shares with every other.
std::size_t SharedPrefixLength(const SortKeys& keys) {
    if (keys.start.empty()) return 0;
    const char* first = keys.Key(0);
    std::size_t shared = std::strlen(first);
    for (std::size_t item = 1; item < keys.start.size() && shared > 0; ++item) {
        const char* key = keys.Key(item);
        std::size_t same = 0;
        while (same < shared && key[same] == first[same]) ++same;
        shared = same;
    }
    return shared;
}

// The item order the keys give, equal keys in item order. Keys mostly differ within a few bytes
// past what they all share, so each item is first ranked by those eight bytes as one number,
// and only items equal there are compared further.
std::vector<qsizetype> OrderOfKeys(const SortKeys& keys) {
    const std::size_t shared = SharedPrefixLength(keys);
    struct Ranked {
        std::uint64_t leading;  // 8 key bytes after the shared ones, big-endian, zero past the end
        std::size_t item;
    };
    std::vector<Ranked> ranked(keys.start.size());
    for (std::size_t item = 0; item < ranked.size(); ++item) {
        const char* key = keys.Key(item) + shared;
        std::uint64_t leading = 0;
        bool ended = false;
        for (int b = 0; b < 8; ++b) {
            ended = ended || key[b] == '\0';
            leading = leading << 8 | (ended ? 0u : static_cast<unsigned char>(key[b]));
        }
        ranked[item] = {leading, item};
    }
    std::stable_sort(
        ranked.begin(), ranked.end(), [&keys, shared](const Ranked& a, const Ranked& b) {
            if (a.leading != b.leading) return a.leading < b.leading;
            // Equal leading bytes with a zero last byte: both keys ended there, so they are equal.
            if ((a.leading & 0xFF) == 0) return false;
            return std::strcmp(keys.Key(a.item) + shared + 8, keys.Key(b.item) + shared + 8) < 0;
        });
    std::vector<qsizetype> order;
    order.reserve(ranked.size());
    for (const Ranked& r : ranked) order.push_back(static_cast<qsizetype>(r.item));
    return order;
}

}  // namespace

QLocale ListCollationLocale(const QLocale& system) {
    if (system.language() != QLocale::C) return system;
    // English collation is ICU's root order, the language-neutral default: accented letters
    // sit beside their base letters.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

ListCollator::ListCollator(const QLocale& locale) {
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        collator_ = nullptr;
        return;
    }
    // Secondary strength tells accents apart but not letter case.
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator_);
        collator_ = nullptr;
    }
}

ListCollator::~ListCollator() {
    if (collator_ != nullptr) ucol_close(collator_);
}

int ListCollator::Compare(QStringView a, QStringView b) const {
    // Without ICU's data the list still sorts, by code point with case folded.
    if (collator_ == nullptr) return a.compare(b, Qt::CaseInsensitive);
    return static_cast<int>(
        ucol_strcoll(collator_, IcuText(a), IcuLength(a), IcuText(b), IcuLength(b)));
}

bool ListCollator::AppendSortKey(QStringView text, std::string& keys) const {
    if (collator_ == nullptr) return false;
    const std::size_t start = keys.size();
    // Most keys take about as many bytes as the text has characters; one retry fits the rest.
    std::size_t room = 16 + 2 * static_cast<std::size_t>(text.size());
    for (;;) {
        keys.resize(start + room);
        const std::int32_t length = ucol_getSortKey(
            collator_, IcuText(text), IcuLength(text),
            reinterpret_cast<std::uint8_t*>(keys.data() + start), static_cast<std::int32_t>(room));
        // The length counts the terminating NUL.
        if (length > 0 && static_cast<std::size_t>(length) <= room) {
            keys.resize(start + static_cast<std::size_t>(length));
            return true;
        }
        if (length <= 0) {
            keys.resize(start);
            return false;
        }
        room = static_cast<std::size_t>(length);
    }
}

qsizetype SortedInsertPosition(const ListCollator& collator, const QStringList& sorted,
                               const QString& item) {
    const auto at = std::upper_bound(
        sorted.begin(), sorted.end(), item,
        [&collator](const QString& a, const QString& b) { return collator.Compare(a, b) < 0; });
    return at - sorted.begin();
}

QStringList SortedForList(const ListCollator& collator, const QStringList& items) {
    SortKeys keys;
    keys.bytes.reserve(static_cast<std::size_t>(items.size()) * 24);
    keys.start.reserve(static_cast<std::size_t>(items.size()));
    bool keyed = true;
    for (const QString& item : items) {
        keys.start.push_back(keys.bytes.size());
        keyed = keyed && collator.AppendSortKey(item, keys.bytes);
    }

    std::vector<qsizetype> order;
    if (keyed) {
        order = OrderOfKeys(keys);
    } else {
        order.resize(static_cast<std::size_t>(items.size()));
        std::iota(order.begin(), order.end(), qsizetype{0});
        std::stable_sort(order.begin(), order.end(), [&collator, &items](qsizetype a, qsizetype b) {
            return collator.Compare(items[a], items[b]) < 0;
        });
    }

    QStringList sorted;
    sorted.reserve(items.size());
    for (const qsizetype at : order) sorted.append(items[at]);
    return sorted;
}

}  // namespace orvane
