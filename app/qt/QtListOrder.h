// The order the list box keeps its items in: alphabetical as the user's language sorts, letter
// case ignored.
#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace orvane {

// The locale whose collation orders the list: the system's, or a language-neutral order when the
// system names no language (LANG unset or "C" gives the C locale, which sorts by code point and
// puts "éclair" after "zebra").
QLocale ListCollationLocale(const QLocale& system = QLocale::system());

// Case-insensitive collator for `locale`'s collation.
QCollator MakeListCollator(const QLocale& locale = ListCollationLocale());

// Where `item` goes in `sorted`, an already ordered list: after every item that sorts before it
// or equal to it, so items that compare equal keep the order they were added in.
qsizetype SortedInsertPosition(const QCollator& collator, const QStringList& sorted,
                               const QString& item);

// `items` in the list's order, as if each had been put at its SortedInsertPosition in turn:
// items that compare equal keep their order. Each item's collation key is made once.
QStringList SortedForList(const QCollator& collator, const QStringList& items);

}  // namespace orvane
