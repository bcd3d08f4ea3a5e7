// The USB export and the program's own file operations beneath it.
#pragma once

#include <cstdint>
#include <string>

#include "export/FileSystemApi.h"
#include "platform/FolderChooserApi.h"
#include "platform/MessageBoxApi.h"
#include "platform/RegistryApi.h"

namespace orvane {

// The title of the folder chooser the export shows when the program's folder will not do.
inline constexpr char16_t kExportChooserTitle[] = u"Where should Orvane-USB be made?";

// Follows the chosen folder's name in the warning that sends the user back to the chooser.
inline constexpr char16_t kCannotBeWrittenText[] = u" cannot be written. Choose another folder.";

// Shown, and the export ends, when the platform could show no folder chooser at all.
inline constexpr char16_t kNoChooserText[] =
    u"The folder chooser could not be shown. Move Orvane Config to a folder you can write, "
    u"then export again.";

// The name of the export folder beside the program, letter case significant.
inline constexpr char16_t kExportFolderName[] = u"Orvane-USB";

// Title of the export's question and warnings; its closing message bears kApplicationTitle.
inline constexpr char16_t kExportTitle[] = u"Orvane Config";

// Passed as the default when reading SkypePath: 52 lowercase letters that name no folder, so
// that a missing entry ends in the Skype warning.
inline constexpr char16_t kSkypePathDefault[] =
    u"skypepathnotsetnofolderbythisnameexistsorvaneconfigx";
static_assert(sizeof(kSkypePathDefault) / sizeof(char16_t) == 52 + 1);

// The program's folder without a trailing separator (at most one character is removed).
std::u16string AppPath(FileSystemApi& files);

// The path of the export folder inside `base`, a folder given as AppPath gives one.
std::u16string ExportFolderIn(const std::u16string& base);

// Copies `source` to `target` through the shell without questions and with a simple progress
// window. Appends two U+0000 to both of the caller's texts, which keep them. Returns the shell's
// result, 0 on success; a failure has been shown to the user by the shell already.
std::int32_t ShellCopy(FileSystemApi& files, std::u16string& source, std::u16string& target);

// Removes a file, or a folder with all its content, through the shell: no question, no progress
// window, nothing kept for undo. A failure is shown to the user by the shell.
void ShellDelete(FileSystemApi& files, const std::u16string& path);

// True when `name` names one entry inside a folder and nothing else: not empty, not "." or "..",
// and without a separator, drive colon, wildcard or any other character a file name cannot hold.
bool IsPlainFolderName(const std::u16string& name);

// True when `name` is spelt like an entry the export writes itself (orvane.usb, Shared.xml,
// Orvane.exe, Skype.exe) in any letter case.
bool IsExportEntryName(const std::u16string& name);

// True when a profile folder of this name can be copied into the export folder: a plain folder
// name that cannot take the place of one of the export's own entries.
bool IsProfileFolderName(const std::u16string& login);

// Builds the Orvane-USB folder beside the program from the account table as it is now: the
// launcher, Skype, Skype's shared settings, the accounts' profile folders and orvane.usb. Asks
// before replacing an existing folder; passes over a failing step and goes on with the next.
// When the program's folder cannot be written, or is a packaged program's, the folder is made
// where the user chooses instead (remembered for the next run), and nothing at all happens when
// the user cancels.
void ExportToUsb(FileSystemApi& files, RegistryApi& registry, MessageBoxApi& messages,
                 FolderChooserApi& chooser);

enum class ExportOutcome {
    Made,          // the export ran; its warnings, if any, went through the messages
    AlreadyThere,  // an entry named Orvane-USB was in the way and was left as it is
    Refused,       // an account the account list cannot carry was named; nothing was made
};

// The command line's export: builds the Orvane-USB folder inside `base` as ExportToUsb does,
// from the same sources, without a chooser and without a question. An entry already at
// base/Orvane-USB is deleted first when `replace` says so; otherwise nothing is done.
ExportOutcome ExportToUsbIn(FileSystemApi& files, RegistryApi& registry, MessageBoxApi& messages,
                            const std::u16string& base, bool replace);

}  // namespace orvane
