// The files a command is given by name: read whole, and their paths made absolute. A platform
// service beside FileSystemApi, declared once and defined by each backend folder
// (export/<platform>/GivenFiles.cpp).
#pragma once

#include <optional>
#include <string>

namespace orvane {

// The bytes of a whole file (a plain file, or on Linux a pipe such as /dev/stdin); nullopt when
// it cannot be read to its end: missing, a folder, a device, a read that fails. Never throws.
std::optional<std::string> ReadGivenFile(const std::u16string& path);

// `path` made absolute from the current folder; unchanged when it is already, or when the
// current folder cannot be found. Never throws.
std::u16string AbsoluteGivenPath(const std::u16string& path);

}  // namespace orvane
