// The USB export and the program's own file operations beneath it.
#pragma once

#include <string>

#include "export/FileSystemApi.h"
#include "platform/MessageBoxApi.h"
#include "platform/RegistryApi.h"

namespace orvane {

// The program's folder without a trailing separator.
std::u16string AppPath(FileSystemApi& files);

// Builds the Orvane-USB folder beside the program from the account table as it is now.
void ExportToUsb(FileSystemApi& files, RegistryApi& registry, MessageBoxApi& messages);

}  // namespace orvane
