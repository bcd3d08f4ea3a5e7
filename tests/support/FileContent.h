// A real file's whole content, read or written at once, and its mode, for tests that look at
// files on disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::testing {

// The file's bytes. Throws std::runtime_error when it cannot be opened, so that a missing file
// never reads as an empty one.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's bytes with `bytes`, making the folders above it first. Throws
// std::runtime_error when it cannot be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

#ifndef _WIN32
// The file's permission bits (07777), following a link; 0 when it cannot be looked at.
unsigned Mode(const std::filesystem::path& path);
#endif

}  // namespace orvane::testing
