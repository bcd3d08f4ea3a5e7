// Each registry test case works under a key of its own.
#pragma once

#include <string>

namespace orvane::test {

// Software\OrvaneRegistryTest\<case>, with every character of the case's name that is not an
// ASCII letter, digit or '_' replaced by '_'.
inline std::u16string TestKeyPath(const std::string& caseName) {
    std::u16string path = u"Software\\OrvaneRegistryTest\\";
    for (const char c : caseName) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        path.push_back(plain ? static_cast<char16_t>(c) : u'_');
    }
    return path;
}

}  // namespace orvane::test
