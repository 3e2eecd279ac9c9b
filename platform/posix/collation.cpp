/*
 * Turns text into case-folded keys whose plain comparison follows a language's sorting order. The
 * first request picks the locale from the environment or a fixed list, and that one choice serves
 * every later key and the reported name, so keys made in one run can be compared with each other.
 */
#include "platform/collation.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace teishutsu {
namespace {

// The C library's collation on wide characters, so that the locale's own
// multibyte encoding does not matter (glibc's wchar_t is UCS-4 in every
// locale). Case is folded with the locale's towlower before collating.
struct Collation {
    locale_t locale = nullptr;
    std::string name;
};

bool NamesALanguage(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    const std::string_view view(name);
    // "C.UTF-8" and its like are turned down as well, so that ja_JP.UTF-8 is tried before them.
    return view != "C" && view != "POSIX" && !view.starts_with("C.");
}

const Collation& TheCollation() {
    static const Collation collation = [] {
        const char* user = nullptr;
        // The first variable that is not empty decides, even if it names no language: LC_ALL=C
        // hides LANG=de_DE.UTF-8.
        for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                user = value;
                break;
            }
        }
        std::vector<std::string> candidates;
        if (NamesALanguage(user)) candidates.emplace_back(user);
        candidates.insert(candidates.end(), {"ja_JP.UTF-8", "C.UTF-8", "C"});
        for (const std::string& name : candidates) {
            // LC_CTYPE is needed beside LC_COLLATE because towlower_l takes its case rules from
            // it.
            if (locale_t locale = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, name.c_str(),
                                              static_cast<locale_t>(nullptr))) {
                return Collation{locale, name};
            }
        }
        return Collation{static_cast<locale_t>(nullptr), "C"};
    }();
    return collation;
}

}  // namespace

std::wstring FoldedCollationKey(std::u32string_view text) {
    std::wstring wide(text.size(), L'\0');
    std::transform(text.begin(), text.end(), wide.begin(), [](char32_t c) {
        // wcsxfrm_l stops at a null character, so one inside the text would cut the key short.
        return c == U'\0' ? static_cast<wchar_t>(0xFFFD) : static_cast<wchar_t>(c);
    });
    const Collation& collation = TheCollation();
    if (collation.locale == nullptr) {
        for (wchar_t& c : wide) c = static_cast<wchar_t>(::towlower(static_cast<wint_t>(c)));
        return wide;
    }
    for (wchar_t& c : wide) {
        c = static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), collation.locale));
    }
    // This call only measures. The length leaves out the terminator, hence the + 1 when the key is
    // written.
    const std::size_t keyLength = ::wcsxfrm_l(nullptr, wide.c_str(), 0, collation.locale);
    std::wstring key(keyLength, L'\0');
    ::wcsxfrm_l(key.data(), wide.c_str(), keyLength + 1, collation.locale);
    return key;
}

const std::string& CollationName() {
    return TheCollation().name;
}

}  // namespace teishutsu
