// The list box's sort order.
#include "app/qt/QtListOrder.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "app/SortKeyOrder.h"

namespace orvane {

namespace {

const UChar* IcuText(QStringView text) { return reinterpret_cast<const UChar*>(text.utf16()); }

std::int32_t IcuLength(QStringView text) { return static_cast<std::int32_t>(text.size()); }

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

std::vector<std::size_t> SortedForList(const ListCollator& collator, const ListSource& source) {
    // The entries shown: deleted ones have no text.
    // Room for every key at the most AppendSortKey asks for, so that the buffer is never moved
    // while it fills: room reserved and not written takes no memory.
    std::vector<std::size_t> shown;
    shown.reserve(source.Size());
    std::size_t room = 0;
    for (std::size_t entry = 0; entry < source.Size(); ++entry) {
        const std::size_t length = source.Text(entry).size();
        if (length == 0) continue;
        shown.push_back(entry);
        room += 16 + 2 * length;
    }
    const auto text = [&source, &shown](std::size_t item) {
        const std::u16string_view view = source.Text(shown[item]);
        return QStringView(view.data(), static_cast<qsizetype>(view.size()));
    };

    SortKeys keys;
    keys.Reserve(shown.size(), room);
    bool keyed = true;
    for (std::size_t item = 0; item < shown.size() && keyed; ++item) {
        keyed = collator.AppendSortKey(text(item), keys.Buffer());
        keys.Close();
    }

    std::vector<std::size_t> order;
    if (keyed) {
        order = OrderBySortKeys(keys);
    } else {
        order.resize(shown.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&collator, &text](std::size_t a, std::size_t b) {
                             return collator.Compare(text(a), text(b)) < 0;
                         });
    }
    for (std::size_t& item : order) item = shown[item];
    return order;
}

}  // namespace orvane
