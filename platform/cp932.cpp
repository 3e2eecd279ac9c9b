#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/text.h"

namespace teishutsu {
namespace {

// One conversion through glibc's iconv. "CP932" rather than "SHIFT_JIS": only
// the former decodes the way Windows does (0x81 0x60 is U+FF5E, the NEC and
// IBM extensions included).
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output;
    std::vector<char> buffer(input.size() * 3 + 16);
    // iconv's input pointer is not const, but iconv does not write through it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    bool ok = true;
    while (ok && inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) ok = false;
    }
    if (ok) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        ok = iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
        output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return output;
}

}  // namespace

std::optional<std::string> Cp932FromUtf8(std::string_view utf8) {
    // U+00A5 is C2 A5 and U+203E is E2 80 BE in UTF-8.
    if (utf8.find("\xC2\xA5") != std::string_view::npos ||
        utf8.find("\xE2\x80\xBE") != std::string_view::npos) {
        return std::nullopt;
    }
    return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> Utf8FromCp932(std::string_view cp932) {
    // Checked here rather than left to the converter: a lone lead byte at the
    // end must be reported, never dropped quietly.
    for (std::size_t i = 0; i < cp932.size(); i += CharacterWidthAt(cp932, i)) {
        if (IsLeadByte(cp932[i]) && i + 1 >= cp932.size()) return std::nullopt;
    }
    return Convert("UTF-8", "CP932", cp932);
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
