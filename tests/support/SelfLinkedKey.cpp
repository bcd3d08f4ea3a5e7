// The link is made with REG_OPTION_CREATE_LINK and its target in SymbolicLinkValue, which names
// keys by the registry's own path (\Registry\User\<the user's SID>\...).
#include "tests/support/SelfLinkedKey.h"

#include <sddl.h>

#include <vector>

namespace orvane::testing {

namespace {

// The current user's root by the registry's own path, or empty when the user is unknown.
std::wstring UserRootPath() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    wchar_t* sid = nullptr;
    std::wstring path;
    if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        path = L"\\Registry\\User\\" + std::wstring(sid);
        LocalFree(sid);
    }
    CloseHandle(token);
    return path;
}

}  // namespace

SelfLinkedKey::SelfLinkedKey(std::wstring path) : path_(std::move(path)) {
    const std::wstring root = UserRootPath();
    if (root.empty()) return;
    const std::wstring target = root + L"\\" + path_;
    HKEY link = nullptr;
    made_ = RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr,
                            REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_WRITE | KEY_CREATE_LINK, nullptr, &link, nullptr);
    if (made_ != ERROR_SUCCESS) return;
    // The target's length in bytes, without a terminator.
    made_ = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                           reinterpret_cast<const BYTE*>(target.data()),
                           static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(link);
}

SelfLinkedKey::~SelfLinkedKey() {
    // RegDeleteKey would follow the link; the key opened as a link is deleted through ntdll.
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    HKEY link = nullptr;
    if (deleteKey != nullptr &&
        RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE | KEY_READ,
                      &link) == ERROR_SUCCESS) {
        deleteKey(link);
        RegCloseKey(link);
    }
}

LSTATUS SelfLinkedKey::OpenStatus() const {
    HKEY key = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status;
}

}  // namespace orvane::testing
