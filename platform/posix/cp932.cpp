#include "platform/cp932_converter.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace teishutsu {
namespace {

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

}  // namespace

std::optional<std::string> SystemCp932FromUtf8(std::string_view utf8) {
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Convert(utf8);
}

std::optional<std::string> SystemUtf8FromCp932(std::string_view cp932) {
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Convert(cp932);
}

}  // namespace teishutsu
