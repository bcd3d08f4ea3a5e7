// What the export's copies and deletions passed over, and the warning that names it.
#include "export/PassedOverEntries.h"

#include <string>

namespace orvane {

namespace {

std::u16string Line(const PassedOverEntry& entry) {
    const bool link = entry.item.reason == LeftOutItem::Reason::Link;
    if (entry.removing) {
        return entry.item.path + (link ? u": a link that could not be removed by itself, left as "
                                         u"it is"
                                       : u": could not be removed");
    }
    return entry.item.path + (link ? u": a link, left out" : u": could not be copied");
}

std::u16string Number(std::size_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool PassedOverEntries::KeptLink(const std::u16string& path) const {
    for (const PassedOverEntry& entry : entries_) {
        if (entry.removing && entry.item.reason == LeftOutItem::Reason::Link &&
            entry.item.path == path) {
            return true;
        }
    }
    return false;
}

std::int32_t PassedOverEntries::FileOperation(const ShellFileOperation& operation) {
    std::vector<LeftOutItem> leftOut;
    ShellFileOperation withList = operation;
    withList.leftOut = &leftOut;
    const std::int32_t result = files_.FileOperation(withList);
    for (const LeftOutItem& item : leftOut) {
        entries_.push_back({item, operation.function == kFoDelete});
    }
    if (operation.leftOut != nullptr) {
        operation.leftOut->insert(operation.leftOut->end(), leftOut.begin(), leftOut.end());
    }
    return result;
}

std::u16string PassedOverText(const std::u16string& exportFolder,
                              const std::vector<PassedOverEntry>& entries,
                              const std::u16string& ending) {
    std::u16string text =
        u"Some items were left out of " + exportFolder + u" or could not be removed from it:\r\n";
    for (std::size_t i = 0; i < entries.size() && i < kPassedOverLinesShown; ++i) {
        text += u"\r\n" + Line(entries[i]);
    }
    if (entries.size() > kPassedOverLinesShown) {
        text += u"\r\n... and " + Number(entries.size() - kPassedOverLinesShown) + u" more.";
    }
    if (!ending.empty()) text += u"\r\n\r\n" + ending;
    return text;
}

}  // namespace orvane
