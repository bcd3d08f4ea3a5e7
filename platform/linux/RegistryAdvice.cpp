// The advice for a store operation that failed: the file, and what to check.
#include "platform/linux/RegistryAdvice.h"

#include "platform/linux/StorePaths.h"
#include "platform/linux/StoreStatus.h"
#include "platform/linux/Utf8.h"

namespace orvane {

std::u16string StoreFailureAdvice(const std::u16string& file, const RegFailure& failure) {
    if (!file.empty()) {
        switch (failure.status) {
            case kAccessDenied:
                return failure.writing
                           ? u"The saved accounts could not be stored: you may not change " + file +
                                 u". Check the owner and permissions of that file and of its "
                                 u"folder, then start Orvane Config again."
                           : u"The saved accounts could not be read: you may not open " + file +
                                 u". Check the owner and permissions of that file and that you "
                                 u"may open every folder on its path, then start Orvane Config "
                                 u"again.";
            case kCannotWrite:
                return u"The saved accounts could not be stored in " + file +
                       u". Check that you may change that file and its folder, then start "
                       u"Orvane Config again.";
            case kDiskFull:
                return u"The saved accounts could not be stored in " + file +
                       u": the disk is full. Make room on it, then start Orvane Config again.";
            case kIoFailed:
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
