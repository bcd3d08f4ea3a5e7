// The advice for a registry operation that failed: the key, the system's words, what to check.
#include "platform/windows/RegistryAdvice.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace orvane {

// Any other root gives an empty name, which RegistryFailureAdvice takes to mean the key cannot be
// named.
std::u16string RootName(RegKey root) {
    if (root == kCurrentUser) return u"HKEY_CURRENT_USER";
    if (root == kLocalMachine) return u"HKEY_LOCAL_MACHINE";
    return u"";
}

std::u16string SystemErrorText(RegStatus status) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = buffer != nullptr ? FromWide(buffer, length) : std::u16string();
    // FormatMessageW allocated the buffer itself because of FORMAT_MESSAGE_ALLOCATE_BUFFER, so it
    // is freed here once copied.
    LocalFree(buffer);
    // The system's text ends with a line end, which would otherwise sit before the advice that
    // follows.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
        text.pop_back();
    }
    // A status the system has no text for still names its number: status 1234 gives "Error 1234.".
    if (text.empty()) {
        text = u"Error " + FromWide(std::to_wstring(status)) + u".";
    }
    return text;
}

std::u16string RegistryFailureAdvice(const RegFailure& failure) {
    // BeginWritersTurn notes kRegBusy under the current user's root, so it is checked before the
    // root is looked at.
    if (failure.status == kRegBusy) {
        return u"The saved accounts are being changed by another Orvane Config program. Wait until "
               u"it is done, or close it, then try again.";
    }
    // A failure noted with kNoKey, such as a key whose place was not kept, has no root to name.
    if (failure.status == kRegOk || RootName(failure.root).empty()) {
        return u"The saved accounts could not be read from the registry. Check that you may read "
               u"and change your registry, then start Orvane Config again.";
    }
    std::u16string key = RootName(failure.root);
    if (!failure.path.empty()) key += u"\\" + failure.path;
    std::u16string text = failure.writing
                              ? u"The saved accounts could not be stored in the registry key "
                              : u"The saved accounts could not be read from the registry key ";
    text += key + u". " + SystemErrorText(failure.status);
    // The system's text may end without a period; the advice that follows starts a new sentence.
    if (text.back() != u'.') text += u'.';
    text += failure.writing
                ? u" Check that you may change this key, then start Orvane Config again."
                : u" Check that you may read this key, then start Orvane Config again.";
    return text;
}

std::u16string RegistryForeignStoreAdvice(const std::u16string& file) {
    return file +
           u" is not Orvane Config's settings file. Move it away, then start Orvane Config "
           u"again.";
}

}  // namespace orvane
