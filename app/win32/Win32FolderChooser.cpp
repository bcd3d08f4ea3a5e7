// The shell's folder picker, loaded on first use: a program that never exports from a folder it
// cannot write never loads any of it.
#include "app/win32/Win32FolderChooser.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>

#include "platform/windows/ShellApartment.h"
#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WideText.h"

namespace orvane::win32 {

namespace {

// The functions the chooser needs, from the system's own libraries, looked up when first shown.
struct ShellFunctions {
    // Each pointer stays null when its library or export is missing; ChooseFolderWithShell shows
    // nothing unless all six are found.
    decltype(&::CoCreateInstance) coCreateInstance = nullptr;
    decltype(&::CoTaskMemFree) coTaskMemFree = nullptr;
    decltype(&::SHCreateItemFromParsingName) createItemFromParsingName = nullptr;
    decltype(&::SHGetKnownFolderPath) getKnownFolderPath = nullptr;
    decltype(&::SHBrowseForFolderW) browseForFolder = nullptr;
    decltype(&::SHGetPathFromIDListEx) getPathFromIdList = nullptr;

    bool Complete() const {
        return coCreateInstance && coTaskMemFree && createItemFromParsingName &&
               getKnownFolderPath && browseForFolder && getPathFromIdList;
    }
};

template <class Function>
void Find(const wchar_t* library, const char* name, Function& function) {
    function = SystemFunction<Function>(library, name);
}

const ShellFunctions& Shell() {
    // Looked up once, on the first call; a function that is missing then stays missing for the
    // rest of the run.
    static const ShellFunctions functions = [] {
        ShellFunctions found;
        Find(L"ole32.dll", "CoCreateInstance", found.coCreateInstance);
        Find(L"ole32.dll", "CoTaskMemFree", found.coTaskMemFree);
        Find(L"shell32.dll", "SHCreateItemFromParsingName", found.createItemFromParsingName);
        Find(L"shell32.dll", "SHGetKnownFolderPath", found.getKnownFolderPath);
        Find(L"shell32.dll", "SHBrowseForFolderW", found.browseForFolder);
        Find(L"shell32.dll", "SHGetPathFromIDListEx", found.getPathFromIdList);
        return found;
    }();
    return functions;
}

// Releases a COM object when it goes.
template <class Interface>
class Held {
  public:
    Held() = default;
    // Releases only when something was put in; a failed creation leaves the pointer null.
    ~Held() {
        if (object_ != nullptr) object_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Interface* operator->() const { return object_; }
    // The slot is meant for a Held that is still empty: whatever it held before is not released.
    Interface** put() { return &object_; }
    Interface* get() const { return object_; }

  private:
    Interface* object_ = nullptr;
};

std::u16string TakeText(const ShellFunctions& shell, PWSTR text) {
    // Copies the shell's text, then frees it with CoTaskMemFree in every case, null included.
    std::u16string copy = text != nullptr ? FromWide(text, wcslen(text)) : std::u16string();
    shell.coTaskMemFree(text);
    return copy;
}

std::u16string DocumentsFolder(const ShellFunctions& shell) {
    PWSTR path = nullptr;
    if (FAILED(shell.getKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) {
        // The buffer is freed even on failure, as the shell's contract asks. An empty result lets
        // the dialog open where the system chooses.
        shell.coTaskMemFree(path);
        return {};
    }
    return TakeText(shell, path);
}

// Nothing when the system cannot make the dialog (Wine without a display driver, say), so that
// the caller can fall back on the folder browser.
std::optional<ChosenFolder> PickWithFileDialog(const ShellFunctions& shell, HWND owner,
                                               const std::u16string& title,
                                               const std::u16string& start) {
    Held<IFileOpenDialog> dialog;
    if (FAILED(shell.coCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(dialog.put())))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The dialog's own options are kept, and folder picking, file-system paths only and an
    // existing path are added.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(Wide(title));
    // A start that the shell cannot parse, such as a folder that no longer exists, is skipped, and
    // the dialog opens at its default.
    if (!start.empty()) {
        Held<IShellItem> folder;
        if (SUCCEEDED(shell.createItemFromParsingName(Wide(start), nullptr, IID_IShellItem,
                                                      reinterpret_cast<void**>(folder.put())))) {
            dialog->SetFolder(folder.get());
        }
    }
    const HRESULT shown = dialog->Show(owner);
    // Once the dialog exists, every outcome, cancel or failure, is returned, and the folder
    // browser is not tried.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return ChosenFolder{ChosenFolder::Outcome::Cancelled, {}};
    }
    Held<IShellItem> result;
    PWSTR path = nullptr;
    // Short-circuits, so `result` is used only after GetResult has succeeded.
    if (FAILED(shown) || FAILED(dialog->GetResult(result.put())) ||
        FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return ChosenFolder{ChosenFolder::Outcome::Unavailable, {}};
    }
    return ChosenFolder{ChosenFolder::Outcome::Chosen, TakeText(shell, path)};
}

struct BrowseStart {
    const std::u16string* title;
    const std::u16string* start;
};

// Runs when the browser window exists. It sets the caption to the title and selects the start
// folder; a wParam of TRUE means the lParam is a path.
int CALLBACK OnBrowseEvent(HWND window, UINT event, LPARAM, LPARAM data) {
    if (event == BFFM_INITIALIZED) {
        const auto* browse = reinterpret_cast<const BrowseStart*>(data);
        SetWindowTextW(window, Wide(*browse->title));
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(Wide(*browse->start)));
    }
    return 0;
}

ChosenFolder PickWithFolderBrowser(const ShellFunctions& shell, HWND owner,
                                   const std::u16string& title, const std::u16string& start) {
    // The callback reaches the caller's strings through lParam. They stay valid because the
    // browser is modal and returns before this function does.
    BrowseStart browse{&title, &start};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = Wide(title);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    info.lpfn = &OnBrowseEvent;
    info.lParam = reinterpret_cast<LPARAM>(&browse);
    PIDLIST_ABSOLUTE chosen = shell.browseForFolder(&info);
    // A null item list is taken as the user cancelling.
    if (chosen == nullptr) return {ChosenFolder::Outcome::Cancelled, {}};
    // 32768 characters is the longest extended-length path, so any path the shell gives fits.
    std::wstring path(32768, L'\0');
    const bool named = shell.getPathFromIdList(chosen, path.data(), static_cast<DWORD>(path.size()),
                                               GPFIDL_DEFAULT);
    // The item list is freed whether or not it could be turned into a path.
    shell.coTaskMemFree(chosen);
    if (!named) return {ChosenFolder::Outcome::Unavailable, {}};
    // Cut at the terminator the shell wrote.
    path.resize(wcslen(path.c_str()));
    return {ChosenFolder::Outcome::Chosen, FromWide(path)};
}

}  // namespace

ChosenFolder ChooseFolderWithShell(HWND owner, const std::u16string& title,
                                   const std::u16string& start) {
    const ShellFunctions& shell = Shell();
    // Without every function nothing is shown, and the caller is told that the picker is
    // unavailable.
    if (!shell.Complete()) return {ChosenFolder::Outcome::Unavailable, {}};
    // Its result is not used here: the picker relies on the calling thread already being in a
    // single-threaded apartment.
    EnterShellApartment();
    // An empty start becomes the Documents folder, which is itself empty when it cannot be found.
    const std::u16string opening = start.empty() ? DocumentsFolder(shell) : start;
    // Only a dialog that could not be made falls through to the older folder browser.
    if (const auto picked = PickWithFileDialog(shell, owner, title, opening)) return *picked;
    return PickWithFolderBrowser(shell, owner, title, opening);
}

}  // namespace orvane::win32
