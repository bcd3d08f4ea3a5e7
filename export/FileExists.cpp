// FileExists: whether a normal file matches a path, answered from one listing.
#include "crypto/mdlAES.h"
#include "export/FileSystemApi.h"

namespace orvane {

bool FileExists(FileSystemApi& files, const std::u16string& path) {
    try {
        return !files.ListFirstName(path, false).empty();
    } catch (const FileSystemError&) {
        return false;
    } catch (...) {
        // The export relies on an answer: any other failure of the listing is a "no" too.
        return false;
    }
}

}  // namespace orvane
