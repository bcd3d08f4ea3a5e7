// The list box's sort order.
#include "app/qt/QtListOrder.h"

#include <algorithm>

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

}  // namespace orvane
