#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/text.h"
#include "platform/unicode_name.h"

namespace teishutsu {
namespace {

bool IsAscii(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// An iconv descriptor opened once per thread and direction: opening one
// loads and sets up the converter, which cost more than the conversion of
// a file name, and a descriptor holds shift state, so threads never share
// one. "CP932" rather than "SHIFT_JIS": only the former decodes the way
// Windows does (0x81 0x60 is U+FF5E, the NEC and IBM extensions included).
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(std::string_view input) {
        if (!IsOpen()) return std::nullopt;
        // Back to the initial state, also after a conversion that failed.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string output;
        buffer_.resize(input.size() * 3 + 16);
        // iconv's input pointer is not const, but iconv does not write through it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        bool ok = true;
        while (ok && inLeft > 0) {
            char* out = buffer_.data();
            std::size_t outLeft = buffer_.size();
            const std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            output.append(buffer_.data(), static_cast<std::size_t>(out - buffer_.data()));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) ok = false;
        }
        if (ok) {
            char* out = buffer_.data();
            std::size_t outLeft = buffer_.size();
            ok = iconv(cd_, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
            output.append(buffer_.data(), static_cast<std::size_t>(out - buffer_.data()));
        }
        if (!ok) return std::nullopt;
        return output;
    }

  private:
    bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
    std::vector<char> buffer_;
};

// Both code pages agree on every byte below 0x80, so names and paths in
// ASCII, the most common kind, need no converter at all.
std::optional<std::string> ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Convert(utf8);
}

std::optional<std::string> ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Convert(cp932);
}

}  // namespace

std::optional<std::string> Cp932FromUtf8(std::string_view utf8) {
    // U+00A5 is C2 A5 and U+203E is E2 80 BE in UTF-8.
    if (utf8.find("\xC2\xA5") != std::string_view::npos ||
        utf8.find("\xE2\x80\xBE") != std::string_view::npos) {
        return std::nullopt;
    }
    if (auto cp932 = ToCp932(utf8)) return cp932;
    // A decomposed name (が as か and U+3099, as macOS writes them) has no
    // form as it stands, yet names one Shift_JIS character. The text as it
    // stands comes first: composing it would also turn characters that have
    // a form of their own into others (the IBM ideograph U+F929 into U+6717,
    // with other bytes; Å U+212B into U+00C5, with none).
    const auto composed = ComposedForm(utf8);
    if (!composed || *composed == utf8) return std::nullopt;
    return ToCp932(*composed);
}

std::optional<std::string> Utf8FromCp932(std::string_view cp932) {
    // Checked here rather than left to the converter: a lone lead byte at the
    // end must be reported, never dropped quietly.
    for (std::size_t i = 0; i < cp932.size(); i += CharacterWidthAt(cp932, i)) {
        if (IsLeadByte(cp932[i]) && i + 1 >= cp932.size()) return std::nullopt;
    }
    return ToUtf8(cp932);
}

std::string Utf8ForDisplay(std::string_view cp932) {
    if (auto utf8 = Utf8FromCp932(cp932)) return *utf8;
    std::string result;
    for (std::size_t i = 0; i < cp932.size();) {
        const std::size_t width = CharacterWidthAt(cp932, i);
        if (auto piece = Utf8FromCp932(cp932.substr(i, width))) {
            result += *piece;
        } else {
            result += "\xEF\xBF\xBD";
        }
        i += width;
    }
    return result;
}

}  // namespace teishutsu
