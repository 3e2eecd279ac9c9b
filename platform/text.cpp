/*
 * Cuts CP932 strings at character boundaries and turns UTF-8 literals into CP932.
 */
#include "platform/text.h"

#include <cstdlib>

#include "platform/cp932.h"

namespace teishutsu {

std::string_view CutAtBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t position = 0;
    while (position < maxBytes) {
        const std::size_t width = CharacterWidthAt(text, position);
        // A limit of 3 over two double-byte characters keeps 2 bytes; the second would end at 4.
        if (position + width > maxBytes) break;
        position += width;
    }
    return text.substr(0, position);
}

Text Sjis(std::string_view utf8Literal) {
    auto converted = Cp932FromUtf8(utf8Literal);
    if (!converted) std::abort();
    return *converted;
}

}  // namespace teishutsu
