#include "common/list_files.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/kit_path.h"
#include "common/utf8.h"
#include "platform/collation.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

// ---------------------------------------------------------------------------
// Pattern matching
//
// The search patterns of the file system: "*" and "?" on characters, ASCII
// letters without regard to case. fnmatch knows nothing of CP932, where the
// second byte of a character may be "?"-like ASCII or "\". The same matcher
// runs on UTF-8 names (those without a CP932 form) with UTF-8 widths.

using CharacterWidth = std::size_t (*)(std::string_view, std::size_t);

std::size_t Cp932Width(std::string_view text, std::size_t index) {
    return CharacterWidthAt(text, index);
}

std::size_t Utf8Width(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t width = 1;
    if (lead >= 0xF0 && lead <= 0xF7) {
        width = 4;
    } else if (lead >= 0xE0) {
        width = 3;
    } else if (lead >= 0xC0) {
        width = 2;
    }
    return std::min(width, text.size() - index);
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return FoldAscii(a[0]) == FoldAscii(b[0]);
    return a == b;
}

// Wildcard matching with one backtrack point: the last "*" seen absorbs one
// more character on each mismatch. Later stars subsume earlier ones, so this
// is exact for "*" and "?" and runs in O(name × pattern) without recursion.
bool WildcardMatch(std::string_view name, std::string_view pattern, CharacterWidth width) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            // "*" and "?" (0x2A, 0x3F) are never the second byte of a CP932
            // character, which is 0x40 or above.
            if (pattern[p] == '*') {
                starPattern = ++p;
                starName = n;
                continue;
            }
            const std::size_t patternWidth = width(pattern, p);
            const std::size_t nameWidth = width(name, n);
            if (pattern[p] == '?' ||
                SameCharacter(name.substr(n, nameWidth), pattern.substr(p, patternWidth))) {
                p += patternWidth;
                n += nameWidth;
                continue;
            }
        }
        if (starPattern == std::string_view::npos) return false;
        starName += width(name, starName);
        n = starName;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool PatternMatch(std::string_view name, std::string_view pattern, CharacterWidth width) {
    if (WildcardMatch(name, pattern, width)) return true;
    // A final ".*" may also match nothing at the end of the name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        return WildcardMatch(name, pattern.substr(0, pattern.size() - 2), width);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Collation
//
// The system's collation of the user's language (platform/collation.h) with
// case folded; equal keys fall back to the bytes, so the order is total and
// the same on every run.

// UTF-8 to code points; a byte that does not begin a well-formed sequence
// becomes U+FFFD (names from disk need not be valid UTF-8).
std::u32string CodePointsOfUtf8(std::string_view utf8) {
    std::u32string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (const auto character = DecodeUtf8At(utf8, i)) {
            text += character->code;
            i += character->lengthBytes;
        } else {
            text += U'\uFFFD';
            ++i;
        }
    }
    return text;
}

std::wstring FoldedSortKey(std::string_view utf8) {
    return FoldedCollationKey(CodePointsOfUtf8(utf8));
}

struct SortItem {
    std::wstring key;
    std::size_t index;
};

// Sorts `texts` by the folded collation key of their UTF-8 form, then by
// their bytes. The keys are made once per text, not once per comparison.
template <typename ToUtf8>
void SortByCollation(std::vector<std::string>& texts, ToUtf8 toUtf8) {
    std::vector<SortItem> items(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) items[i] = {FoldedSortKey(toUtf8(texts[i])), i};
    std::sort(items.begin(), items.end(), [&texts](const SortItem& a, const SortItem& b) {
        if (a.key != b.key) return a.key < b.key;
        return texts[a.index] < texts[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const SortItem& item : items) sorted.push_back(std::move(texts[item.index]));
    texts = std::move(sorted);
}

std::string Utf8OfKitText(const std::string& text) {
    return Utf8ForDisplay(text);
}
std::string Utf8AsIs(const std::string& text) {
    return text;
}

// ---------------------------------------------------------------------------
// The search

struct FileSearch {
    std::uint32_t attributeMask;
    bool acceptPlainFiles;
    const Text& pattern;
    std::optional<std::string> utf8Pattern;
    bool searchSubFolders;
    bool clearReadOnlyAndHidden;
    std::vector<Text>& result;
    std::vector<std::string>* unconvertible;

    bool IsListed(const DirectoryEntry& entry) const {
        return PassesAttributeTest(entry.attributes, entry.sizeBytes, attributeMask,
                                   acceptPlainFiles);
    }

    // An entry whose name has no CP932 form: nothing can name it by kit path,
    // so it is reported instead of listed. A folder is reported as a whole,
    // since its contents cannot be reached either.
    void ReportUnnamed(const Text& folder, const DirectoryEntry& entry) const {
        if (unconvertible == nullptr) return;
        if (!utf8Pattern || !PatternMatch(entry.nativeName, *utf8Pattern, Utf8Width)) return;
        const bool isFolder = (entry.attributes & attr::kDirectory) != 0;
        if (isFolder ? !searchSubFolders : !IsListed(entry)) return;
        const auto nativeFolder = NativePath(folder);
        if (!nativeFolder) return;
        unconvertible->push_back(*nativeFolder + entry.nativeName);
    }

    void Search(Text folder) const {
        AddTrailingBackslash(folder);
        for (const DirectoryEntry& entry : ListDirectory(folder)) {
            if (!entry.hasKitName) {
                ReportUnnamed(folder, entry);
                continue;
            }
            if (!PatternMatch(entry.name, pattern, Cp932Width)) continue;
            const Text path = folder + entry.name;
            if (clearReadOnlyAndHidden) {
                // Attempted, its result not looked at: a listing never fails.
                SetFileAttributeWord(path, entry.attributes & ~(attr::kReadOnly | attr::kHidden));
            }
            if ((entry.attributes & attr::kDirectory) != 0) {
                // Links to folders never come back from ListDirectory, so a
                // loop of links cannot make this recursion endless.
                if (searchSubFolders) Search(path);
                continue;
            }
            if (IsListed(entry)) result.push_back(path);
        }
    }
};

}  // namespace

bool PassesAttributeTest(std::uint32_t attributes, std::uint64_t sizeBytes,
                         std::uint32_t attributeMask, bool acceptPlainFiles) {
    const bool candidate = (attributes & attributeMask) != 0 ||
                           (acceptPlainFiles && attributes == 0) ||
                           (acceptPlainFiles && attributes == attr::kNormal && sizeBytes > 0);
    // Hidden as enumerated, even when the bit has just been cleared on disk.
    return candidate && (attributes & attr::kHidden) == 0;
}

std::wstring FileListSortKey(const Text& path) {
    return FoldedSortKey(Utf8ForDisplay(path));
}

bool MatchesFilePattern(const Text& name, const Text& pattern) {
    return PatternMatch(name, pattern, Cp932Width);
}

const std::string& FileListCollationName() {
    return CollationName();
}

bool FileListLess(const Text& left, const Text& right) {
    const std::wstring leftKey = FoldedSortKey(Utf8ForDisplay(left));
    const std::wstring rightKey = FoldedSortKey(Utf8ForDisplay(right));
    if (leftKey != rightKey) return leftKey < rightKey;
    return left < right;
}

void SortFileList(std::vector<Text>& paths) {
    SortByCollation(paths, Utf8OfKitText);
}

void ListFiles(const Text& folder, std::uint16_t attributeMask, bool acceptPlainFiles,
               const Text& pattern, std::vector<Text>& result, bool searchSubFolders,
               bool clearReadOnlyAndHidden, std::vector<std::string>* unconvertible) {
    const FileSearch search{
        attributeMask,    acceptPlainFiles,       pattern, Utf8FromCp932(pattern),
        searchSubFolders, clearReadOnlyAndHidden, result,  unconvertible};
    search.Search(folder);
    // Sorting once here gives the list every level's sort would leave: the
    // order is total, so the last sort alone decides it.
    SortFileList(result);
    if (unconvertible != nullptr) SortByCollation(*unconvertible, Utf8AsIs);
}

}  // namespace teishutsu
