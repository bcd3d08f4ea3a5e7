// A real file's whole content, read or written at once.
#include "tests/support/FileContent.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane::testing {

// Binary mode keeps the bytes as stored, with no line-end translation on Windows, and the two
// stream iterators copy up to end of file, so an empty file gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    // create_directories does nothing for folders that already exist.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check means a failed final flush sets the stream's failbit, so a write
    // lost at close also throws.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

#ifndef _WIN32
unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type
    // bits.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
#endif

}  // namespace orvane::testing
