// Writes the seed corpora: real ProtectedData for fuzz_decrypt_text, byte forms of account texts
// for fuzz_bytes_to_text, each made by the program's own code.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace {

using orvane::Bytes;

// Makes the folder if needed and writes the file fresh, replacing any earlier seed of that name.
void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The literals keep their embedded NULs through the s suffix. The table is reset before and after,
// so the shared account table is left empty for the program's other code.
std::vector<std::u16string> Texts() {
    using namespace std::string_literals;
    std::vector<std::u16string> texts = {u""s, u"OV"s, u"OV\0\0"s, u"OV\0x\0y\0\0"s};
    orvane::ResetAccountTable();
    orvane::AppendAccount(u"anna", u"secret");
    texts.push_back(orvane::BuildAccountText());
    orvane::AppendAccount(u"B\u00F6b.\u20AC", u"p\u0416ss\uFFFD");
    orvane::AppendAccount(u"live:carol_1", u"x");
    texts.push_back(orvane::BuildAccountText());
    orvane::ResetAccountTable();
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    int index = 0;
    for (const std::u16string& text : Texts()) {
        const std::string name = "text" + std::to_string(index++);
        // Exits with 1 if encryption returns no value, rather than writing a partial corpus.
        const orvane::ByteArray data = orvane::EncryptText(text, orvane::GetPassPhrase());
        if (!data.has_value()) return 1;
        Write(root / "fuzz_decrypt_text", name, *data);
        Write(root / "fuzz_bytes_to_text", name, orvane::TextToBytes(text));
    }
    // Two extra seeds: 32 zero bytes as stored data, and five bytes, a length the byte fuzzer
    // reads as text.
    Write(root / "fuzz_decrypt_text", "zero-block", Bytes(32, 0));
    Write(root / "fuzz_bytes_to_text", "five", Bytes{0x61, 0x00, 0xFF, 0xFF, 0x62});
    return 0;
}
