// Text protection: the byte form of a text and its encryption with the built-in pass phrase.
#include "crypto/mdlAES.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "BuildSettings.h"
#include "crypto/CRijndael.h"

namespace orvane {

std::u16string GetPassPhrase() { return build_settings::kPassPhrase; }

ByteArray EncryptText(std::u16string_view text, const std::u16string& passPhrase) {
    CRijndael rijndael;
    const ByteArray bytMessage = TextToBytes(text);
    const ByteArray bytPassword = TextToBytes(passPhrase);
    return rijndael.EncryptData(bytMessage, bytPassword);
}

std::u16string DecryptText(const ByteArray& data, const std::u16string& passPhrase) {
    return data ? DecryptText(*data, passPhrase) : std::u16string();
}

namespace {

// Eight bytes read as one number, first byte lowest, on any processor.
std::uint64_t LittleEndian(std::uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::little) return loaded;
    std::uint64_t swapped = 0;
    for (int k = 0; k < 8; ++k) swapped = swapped << 8 | (loaded >> 8 * k & 0xFFu);
    return swapped;
}

// The text BytesToText makes of the message, made as the message is decrypted: a container of
// many accounts is never held decrypted as bytes, which are twice the text's size. The text is
// written into a string of its own, or into the block the message is decrypted in: unit k takes
// bytes 2k and 2k + 1, which the message's unit k (bytes 4 + 4k onwards) has been read from or lies
// beyond, so nothing is overwritten before it is read.
class TextOfMessage final : public MessageSink {
  public:
    TextOfMessage() = default;
    explicit TextOfMessage(TextBlock& inPlace) : inPlace_(&inPlace) {}

    bool Begin(std::size_t length) override {
        // Valid lengths are 1, 5, 9, ...
        if ((length - 1) % 4 != 0) return false;
        units_ = (length - 1) / 4 + 1;
        if (inPlace_ != nullptr) {
            // The stored length is checked against the container, so the text fits in it.
            out_ = reinterpret_cast<char16_t*>(inPlace_->Bytes());
        } else {
            text_.assign(units_, u'\0');
            out_ = text_.data();
        }
        return true;
    }
    void Take(const std::uint8_t* bytes, std::size_t count) override {
        const std::size_t last = units_ - 1;
        std::uint64_t high = 0;
        std::size_t b = 0;
        // Two units at a time, each in the low half of a little-endian 32-bit group.
        for (; b + 8 <= count && next_ + 2 <= last; b += 8, next_ += 2) {
            std::uint64_t groups;
            std::memcpy(&groups, bytes + b, sizeof groups);
            groups = LittleEndian(groups);
            out_[next_] = static_cast<char16_t>(groups & 0xFFFFu);
            out_[next_ + 1] = static_cast<char16_t>(groups >> 32 & 0xFFFFu);
            high |= groups & 0xFFFF0000FFFF0000u;
        }
        for (; b + 1 < count && next_ < last; b += 4, ++next_) {
            const auto unit = static_cast<char16_t>(bytes[b] | bytes[b + 1] << 8);
            high |= static_cast<std::uint64_t>(bytes[b + 2] | bytes[b + 3]);
            out_[next_] = unit;
        }
        // The last unit's one byte: TextToBytes writes the U+0000 it is read as.
        if (b < count && next_ == last) high |= bytes[b];
        writtenBack_ = writtenBack_ && high == 0;
    }
    void TakeFill(const std::uint8_t* bytes, std::size_t count) override {
        writtenBack_ = writtenBack_ && std::all_of(bytes, bytes + count,
                                                   [](std::uint8_t byte) { return byte == 0; });
    }
    // The text made; in place, the block becomes it. Only once the whole message was taken.
    std::u16string Text() && { return std::move(text_); }
    void KeepInPlace() {
        // The last unit stays U+0000: its high byte was never stored, and its low byte is not
        // read. Written only now, as its place may hold a byte not yet taken until the end.
        out_[units_ - 1] = u'\0';
        inPlace_->KeepUnits(units_);
    }
    std::size_t Units() const { return units_; }
    // Whether TextToBytes of the text gives the message back, and the fill was zero.
    bool WrittenBack() const { return writtenBack_; }

  private:
    TextBlock* inPlace_ = nullptr;
    std::u16string text_;
    char16_t* out_ = nullptr;
    std::size_t units_ = 0;
    std::size_t next_ = 0;
    bool writtenBack_ = true;
};

// Whether the container EncryptText makes of a text of `units` units is `size` bytes long: it
// holds the length, the message and the least fill that makes whole blocks; with the same key and
// message, ECB gives the same bytes.
bool ContainerOfSize(std::size_t units, std::size_t size) {
    const std::size_t container = 4 + 4 * units - 3;
    return size == (container + 31) / 32 * 32;
}

}  // namespace

std::u16string DecryptText(const Bytes& data, const std::u16string& passPhrase) {
    bool encryptsBackExactly = false;
    return DecryptText(data, passPhrase, encryptsBackExactly);
}

std::u16string DecryptText(const Bytes& data, const std::u16string& passPhrase,
                           bool& encryptsBackExactly) {
    CRijndael rijndael;
    const ByteArray bytPassword = TextToBytes(passPhrase);
    TextOfMessage text;
    encryptsBackExactly = false;
    if (!rijndael.DecryptData(data, bytPassword, text)) return {};
    // The container EncryptText makes holds the length, the message and the least fill that
    // makes whole blocks; with the same key and message, ECB gives the same bytes.
    encryptsBackExactly = text.WrittenBack() && ContainerOfSize(text.Units(), data.size());
    return std::move(text).Text();
}

bool DecryptTextInPlace(TextBlock& block, std::size_t size, const std::u16string& passPhrase,
                        bool& encryptsBackExactly) {
    encryptsBackExactly = false;
    if (size > block.ByteCount()) return false;
    CRijndael rijndael;
    const ByteArray bytPassword = TextToBytes(passPhrase);
    TextOfMessage text(block);
    if (!rijndael.DecryptDataInPlace(block.Bytes(), size, bytPassword, text)) return false;
    text.KeepInPlace();
    encryptsBackExactly = text.WrittenBack() && ContainerOfSize(text.Units(), size);
    return true;
}

Bytes TextToBytes(std::u16string_view text) {
    if (text.empty()) return Bytes(1, 0);
    // Each unit widened to a little-endian 32-bit word; the launcher expects the last word cut
    // to its lowest byte, hence 4n - 3 bytes.
    // Written in place rather than appended byte by byte: a capacity check per byte made this
    // loop, the bulk of encrypting the account texts, slow and at the mercy of code placement.
    const std::size_t units = text.size();
    Bytes bytes(4 * units - 3);
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t word = text[k];
        const std::size_t kept = k + 1 < units ? 4 : 1;
        for (std::size_t b = 0; b < kept; ++b) {
            bytes[4 * k + b] = static_cast<std::uint8_t>(word >> (8 * b) & 0xFFu);
        }
    }
    return bytes;
}

std::u16string BytesToText(const ByteArray& bytes) {
    if (!bytes.has_value()) return {};
    const std::size_t length = bytes->size();
    // Valid lengths are 1, 5, 9, ...; an empty array fails too.
    if (length == 0 || (length - 1) % 4 != 0) return {};
    const std::size_t units = (length - 1) / 4 + 1;
    std::u16string text(units, u' ');
    for (std::size_t k = 0; k + 1 < units; ++k) {
        const std::uint32_t unit = (*bytes)[4 * k] + 256u * (*bytes)[4 * k + 1];
        SetCharCodeAt(text, k + 1, unit);
    }
    // The last unit's high byte was never stored, and its low byte is not read either.
    SetCharCodeAt(text, units, 0);
    return text;
}

// Positions outside the text read as 0 and are not written, rather than touching memory
// beyond the text.
std::uint32_t CharCodeAt(const std::u16string& text, std::size_t position) {
    if (position < 1 || position > text.size()) return 0;
    return text[position - 1];
}

void SetCharCodeAt(std::u16string& text, std::size_t position, std::uint32_t value) {
    if (position < 1 || position > text.size()) return;
    text[position - 1] = static_cast<char16_t>(value & 0xFFFFu);
}

}  // namespace orvane
