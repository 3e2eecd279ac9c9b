#include "platform/unicode_name.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace teishutsu {
namespace {

const utf8proc_uint8_t* Bytes(std::string_view utf8) {
    return reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
}

}  // namespace

std::optional<std::string> ComposedForm(std::string_view utf8) {
    utf8proc_uint8_t* composed = nullptr;
    // utf8proc_map rather than utf8proc_NFC: the latter stops at a NUL and
    // gives no reason when it fails.
    const utf8proc_ssize_t length =
        utf8proc_map(Bytes(utf8), static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
    if (length < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
}

std::optional<std::string> SimpleUpperCase(std::string_view utf8) {
    std::string upper;
    upper.reserve(utf8.size());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(utf8.size());
    while (at < size) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t width = utf8proc_iterate(Bytes(utf8) + at, size - at, &codePoint);
        if (width <= 0) return std::nullopt;
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t encodedBytes =
            utf8proc_encode_char(utf8proc_toupper(codePoint), encoded);
        upper.append(reinterpret_cast<const char*>(encoded),
                     static_cast<std::size_t>(encodedBytes));
        at += width;
    }
    return upper;
}

}  // namespace teishutsu
