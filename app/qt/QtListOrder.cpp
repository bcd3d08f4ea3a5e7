// The list box's sort order.
#include "app/qt/QtListOrder.h"

#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>
#include <vector>

namespace orvane {

QLocale ListCollationLocale(const QLocale& system) {
    if (system.language() != QLocale::C) return system;
    // English collation is ICU's root order, the language-neutral default: accented letters
    // sit beside their base letters.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QCollator MakeListCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

qsizetype SortedInsertPosition(const QCollator& collator, const QStringList& sorted,
                               const QString& item) {
    const auto at = std::upper_bound(
        sorted.begin(), sorted.end(), item,
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return at - sorted.begin();
}

QStringList SortedForList(const QCollator& collator, const QStringList& items) {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(items.size()));
    for (const QString& item : items) keys.push_back(collator.sortKey(item));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
    });
    QStringList sorted;
    sorted.reserve(items.size());
    for (const qsizetype at : order) sorted.append(items[at]);
    return sorted;
}

}  // namespace orvane
