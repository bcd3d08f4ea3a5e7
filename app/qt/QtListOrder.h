// The order the list box keeps its items in: alphabetical as the user's language sorts, letter
// case ignored.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <string>
#include <vector>

#include "app/Toolkit.h"

struct UCollator;

namespace orvane {

// The locale whose collation orders the list: the system's, or a language-neutral order when the
// system names no language (LANG unset or "C" gives the C locale, which sorts by code point and
// puts "éclair" after "zebra").
QLocale ListCollationLocale(const QLocale& system = QLocale::system());

// Case-insensitive collation of one locale, straight on ICU, set up as Qt's QCollator sets up a
// case-insensitive collator (secondary strength, normalisation on, punctuation significant) so
// the list sorts as it always has. Sort keys are written side by side into one buffer, which
// makes sorting many items several times cheaper than with QCollatorSortKey objects.
class ListCollator {
  public:
    explicit ListCollator(const QLocale& locale = ListCollationLocale());
    ~ListCollator();
    ListCollator(const ListCollator&) = delete;
    ListCollator& operator=(const ListCollator&) = delete;

    // Below zero when `a` sorts first, zero when the two sort alike, above zero otherwise.
    int Compare(QStringView a, QStringView b) const;

    // Appends the sort key of `text`, with its terminating NUL, to `keys`; keys compare byte by
    // byte as `Compare` compares the texts. False, with nothing appended, when no collator could
    // be opened for the locale.
    bool AppendSortKey(QStringView text, std::string& keys) const;

  private:
    UCollator* collator_ = nullptr;  // null when ICU has no collator for the locale
};

// The numbers of the source's entries that have a text, in the list's order, as if each had been
// put in turn after every entry that sorts before it or equal to it: entries that compare equal
// keep their order. Each entry's sort key is made once.
std::vector<std::size_t> SortedForList(const ListCollator& collator, const ListSource& source);

}  // namespace orvane
