// The advice for a store operation that failed: the file, and what to check.
#include "platform/linux/RegistryAdvice.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/Utf8.h"
#include "platform/linux/StorePaths.h"

namespace orvane {

namespace {

// The folders on a store's path are the user's to mend: links that lead back to themselves, or
// a file where a folder must be, are told as such, not as rights or a busy file.
std::optional<std::u16string> PathAdvice(const std::u16string& file) {
    const std::optional<std::string> native = PathToUtf8(file);
    struct stat info {};
    if (!native || native->empty() || ::stat(native->c_str(), &info) == 0) return std::nullopt;
    const std::u16string variable = NameFromUtf8(kUserStoreVariable);
    if (errno == ELOOP) {
        return u"The saved accounts could not be reached: the path " + file +
               u" goes through links that lead back to themselves. Mend the links on that path, "
               u"or set " +
               variable + u" to another file, then start Orvane Config again.";
    }
    if (errno != ENOTDIR) return std::nullopt;
    // The first name on the path that is there but is no folder.
    for (std::size_t slash = native->find('/', 1); slash != std::string::npos;
         slash = native->find('/', slash + 1)) {
        const std::string part = native->substr(0, slash);
        if (::stat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            return u"The saved accounts could not be reached: " + NameFromUtf8(part) +
                   u" is a file, not a folder, so " + file +
                   u" cannot be in it. Move that file away, or set " + variable +
                   u" to another file, then start Orvane Config again.";
        }
    }
    return std::nullopt;
}

}  // namespace

std::u16string StoreFailureAdvice(const std::u16string& file, const RegFailure& failure) {
    if (std::optional<std::u16string> advice = PathAdvice(file)) return *advice;
    if (!file.empty()) {
        switch (failure.status) {
            case kRegAccessDenied:
                return failure.writing
                           ? u"The saved accounts could not be stored: you may not change " + file +
                                 u". Check the owner and permissions of that file and of its "
                                 u"folder, then start Orvane Config again."
                           : u"The saved accounts could not be read: you may not open " + file +
                                 u". Check the owner and permissions of that file and that you "
                                 u"may open every folder on its path, then start Orvane Config "
                                 u"again.";
            case kRegCannotWrite:
                return u"The saved accounts could not be stored in " + file +
                       u". Check that you may change that file and its folder, then start "
                       u"Orvane Config again.";
            case kRegDiskFull:
                return u"The saved accounts could not be stored in " + file +
                       u": the disk is full. Make room on it, then start Orvane Config again.";
            case kRegIoFailed:
                return u"The saved accounts could not be read from " + file +
                       u": the disk reported an error. Check the disk, then start Orvane Config "
                       u"again.";
            default:
                break;
        }
    }
    // A lock held past the wait, or nothing more telling.
    return u"The saved accounts could not be read. Close other programs that use them, then start "
           u"Orvane Config again.";
}

std::u16string ForeignStoreAdvice(const std::u16string& file) {
    return file + u" is not Orvane Config's settings file. Move it away or set " +
           NameFromUtf8(kUserStoreVariable) + u" to another file, then start Orvane Config again.";
}

}  // namespace orvane
