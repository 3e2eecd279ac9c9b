/*
 * Matches names against masks and turns found paths into absolute paths and stored names. Text is
 * walked one character at a time, or first cut into one unit per character, so that a trail byte
 * equal to "\" or a letter is not misread. ExpandPath builds on IsAbsolutePath, JoinPath and the
 * separator helpers; StoredNameFor uses the same helpers to cut prefixes off. The two wildcard
 * functions differ only in how they cut text into units and share one matcher. No state is kept
 * between calls.
 */
#include "zip/zip_names.h"

#include <algorithm>
#include <string>

#include "common/native_name.h"
#include "common/utf8.h"
#include "platform/cp932.h"

namespace teishutsu::zip {
namespace {

constexpr std::uint32_t kStar = '*';
constexpr std::uint32_t kQuestion = '?';

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The characters of a CP932 text, upper-cased, one unit each: a double-byte
// character becomes lead << 8 | trail, so that "?" takes it whole.
std::vector<std::uint32_t> Cp932Units(std::string_view text) {
    std::vector<std::uint32_t> units;
    // No text has more units than bytes, so this is the only allocation.
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width = CharacterWidthAt(text, i);
        if (width == 2) {
            // 表 is the bytes 0x95 0x5C and becomes 0x955C. Such a unit is above 0xFF, so it can
            // equal neither a wildcard nor a single-byte character.
            units.push_back((static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << 8) |
                            static_cast<unsigned char>(text[i + 1]));
        } else {
            units.push_back(static_cast<unsigned char>(UpperAscii(text[i])));
        }
        i += width;
    }
    return units;
}

// The code points of a UTF-8 text, ASCII upper-cased; a byte that does not
// begin a valid sequence stands for itself, marked so it equals no code point.
std::vector<std::uint32_t> Utf8Units(std::string_view text) {
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const auto character = DecodeUtf8At(text, i);
        if (!character) {
            const auto lead = static_cast<unsigned char>(text[i]);
            // Code points end at 0x10FFFF, so the top bit keeps this unit apart from them. Only
            // one byte is skipped, and decoding tries again at the next.
            units.push_back(0x80000000U | lead);
            ++i;
            continue;
        }
        const char32_t code = character->code;
        units.push_back(
            code < 0x80 ? static_cast<unsigned char>(UpperAscii(static_cast<char>(code))) : code);
        i += character->lengthBytes;
    }
    return units;
}

// Wildcard matching with one backtracking point: linear in practice and
// never exponential, whatever the number of stars.
bool MatchUnits(const std::vector<std::uint32_t>& pattern, const std::vector<std::uint32_t>& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    // Place of the last star met; `starMatch` is where the text it covers ends. On a mismatch the
    // star takes one more unit and matching resumes after it. "a*c" against "abcc": the star first
    // covers nothing, then "b", and "c" matches; one "c" of the name is left over, so the star
    // widens to "bc" and the last "c" completes the match.
    std::size_t star = std::string_view::npos;
    std::size_t starMatch = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == kQuestion || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == kStar) {
            star = p++;
            starMatch = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++starMatch;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kStar) ++p;
    // Pattern left over after the name ends means no match: "ab" against "a" stops with p at 1 of
    // 2.
    return p == pattern.size();
}

// "*.*" needs this case of its own: the matcher would ask for a dot and refuse "README".
bool MatchesEverything(std::string_view pattern) {
    return pattern == "*" || pattern == "*.*";
}

// An index past the end gives false, so callers may ask about positions 0, 1 or 2 of a short text
// without checking its length.
bool IsSeparator(std::string_view text, std::size_t index) {
    return index < text.size() && text[index] == '\\' && IsCharacterStart(text, index);
}

// Position of the first real separator at or after `from`, or npos.
std::size_t NextSeparator(std::string_view text, std::size_t from) {
    // Walks from the beginning even when `from` is large, because character boundaries are found
    // only by stepping over the characters before.
    for (std::size_t i = 0; i < text.size(); i += CharacterWidthAt(text, i)) {
        if (i >= from && text[i] == '\\') return i;
    }
    return std::string_view::npos;
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

Text UpperCaseAscii(std::string_view text) {
    Text upper(text);
    for (std::size_t i = 0; i < upper.size(); i += CharacterWidthAt(upper, i)) {
        // Only the first byte of a character is touched; a lead byte is outside "a" to "z" and
        // comes back unchanged.
        upper[i] = UpperAscii(upper[i]);
    }
    return upper;
}

std::uint32_t ElfHash(std::string_view upperCaseName) {
    std::uint32_t h = 0;
    for (const char c : upperCaseName) {
        h = (h << 4) + static_cast<unsigned char>(c);
        // Keeps the hash below 2^28. With h at 0x12345678, top is 0x10000000; 0x10 is folded in,
        // giving 0x12345668, and clearing the top leaves 0x02345668.
        const std::uint32_t top = h & 0xF0000000U;
        if (top != 0) {
            h ^= top >> 24;
            h &= ~top;
        }
    }
    return h;
}

std::vector<Text> SplitMasks(std::string_view masks) {
    // ";", "/" and the blanks never occur as the second byte of a double-byte
    // character, so plain byte tests are safe here.
    std::vector<Text> result;
    std::size_t start = 0;
    // `start` equal to the size still gets a pass, which ends as an empty part and is dropped;
    // after the last part it is size + 1 and the loop stops. " a/b.txt ;;*.c" gives "a\b.txt" and
    // "*.c".
    while (start <= masks.size()) {
        std::size_t end = masks.find(';', start);
        if (end == std::string_view::npos) end = masks.size();
        std::string_view part = masks.substr(start, end - start);
        // The cast matters: where char is signed, the bytes of Japanese text are negative and
        // would be trimmed as blanks. Control characters go along with spaces.
        while (!part.empty() && static_cast<unsigned char>(part.front()) <= ' ')
            part.remove_prefix(1);
        while (!part.empty() && static_cast<unsigned char>(part.back()) <= ' ')
            part.remove_suffix(1);
        if (!part.empty()) {
            Text mask(part);
            for (char& c : mask) {
                if (c == '/') c = '\\';
            }
            result.push_back(std::move(mask));
        }
        start = end + 1;
    }
    return result;
}

bool HasWildcards(std::string_view mask) {
    // Neither wildcard can be a trail byte, which starts at 0x40, so a plain byte search is
    // enough.
    return mask.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (MatchesEverything(pattern)) return true;
    return MatchUnits(Cp932Units(pattern), Cp932Units(name));
}

bool WildcardMatchUtf8(std::string_view pattern, std::string_view name) {
    if (MatchesEverything(pattern)) return true;
    return MatchUnits(Utf8Units(pattern), Utf8Units(name));
}

bool IsAbsolutePath(std::string_view path) {
    if (!path.empty() && path[0] == '\\') return true;
    bool previousWasSeparator = false;
    for (std::size_t i = 0; i < path.size(); i += CharacterWidthAt(path, i)) {
        // "C:file" counts as absolute too, so ExpandPath does not put the current folder before
        // it.
        if (path[i] == ':') return true;
        const bool separator = path[i] == '\\';
        if (separator && previousWasSeparator) return true;
        previousWasSeparator = separator;
    }
    return false;
}

Text NormalizeBaseDirectory(std::string_view folder) {
    Text result(folder);
    // "C:\work\" becomes "C:\work", while "\" and "C:\" stay whole.
    if (result.size() > 1 && IsSeparator(result, result.size() - 1) &&
        result[result.size() - 2] != ':') {
        result.pop_back();
    }
    return result;
}

Text JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return Text(name);
    Text joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined = folder;
    // A folder ending in 表 ends in the byte 0x5C but not in a separator, and still gets one. The
    // empty folder has already returned, so the last index exists.
    if (!IsSeparator(joined, joined.size() - 1)) joined += '\\';
    joined += name;
    return joined;
}

Text ExpandPath(std::string_view path, std::string_view currentFolder) {
    // Every entry's path comes through here: only what must be built is.
    Text joined;
    // `view`, and later `root` and `parts`, point into `path` or `joined`; neither may change
    // until the result is built.
    std::string_view view = path;
    if (!IsAbsolutePath(path)) {
        joined = JoinPath(currentFolder, path);
        view = joined;
    }

    // The root stays as written: "\\server\share\", "C:\", "C:" or "\".
    std::size_t rootEnd = 0;
    if (IsSeparator(view, 0) && IsSeparator(view, 1)) {
        const std::size_t serverEnd = NextSeparator(view, 2);
        const std::size_t shareEnd =
            serverEnd == std::string_view::npos ? serverEnd : NextSeparator(view, serverEnd + 1);
        // Without a separator after the share, the whole text is root and nothing is left to
        // resolve. For "\\server\share\dir" the root ends just before "dir", which puts the share
        // out of reach of "..".
        rootEnd = shareEnd == std::string_view::npos ? view.size() : shareEnd + 1;
    } else if (view.size() >= 2 && view[1] == ':' && IsDriveLetter(view[0])) {
        rootEnd = IsSeparator(view, 2) ? 3 : 2;
    } else if (IsSeparator(view, 0)) {
        rootEnd = 1;
    }
    const std::string_view root = view.substr(0, rootEnd);
    const std::string_view rest = view.substr(rootEnd);

    std::vector<std::string_view> parts;
    parts.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\\')) + 1);
    std::size_t partStart = 0;
    // Noted now, because the empty part after a last separator is dropped below.
    const bool trailingSeparator = !rest.empty() && IsSeparator(rest, rest.size() - 1);
    // Runs one step past the last character, so that the end closes the final part as a separator
    // would.
    for (std::size_t i = 0; i <= rest.size();) {
        const bool atEnd = i == rest.size();
        if (atEnd || rest[i] == '\\') {
            const std::string_view part = rest.substr(partStart, i - partStart);
            if (part == "..") {
                // "C:\a\b\..\c" drops "b" and gives "C:\a\c". Under a root, a ".." with nothing
                // left to drop vanishes; without one it is kept, and a later ".." must not cancel
                // it.
                if (!parts.empty() && parts.back() != "..") {
                    parts.pop_back();
                } else if (root.empty()) {
                    parts.push_back(part);  // a relative path keeps what it cannot resolve
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (atEnd) break;
            partStart = i + 1;
            ++i;
        } else {
            i += CharacterWidthAt(rest, i);
        }
    }
    Text result;
    result.reserve(view.size());
    result += root;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The first part follows the root directly: the root brings its own separator, or is "C:",
        // where adding one would change the meaning.
        if (k > 0) result += '\\';
        result += parts[k];
    }
    // With no parts left the result is the bare root, which must not gain a second separator.
    if (trailingSeparator && !parts.empty()) result += '\\';
    return result;
}

Text StoredNameFor(std::string_view path, const StoreOptions& options) {
    std::string_view name = path;
    if (options.soStripDrive) {
        if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
            name.remove_prefix(2);
            if (IsSeparator(name, 0)) name.remove_prefix(1);
        } else if (IsSeparator(name, 0) && IsSeparator(name, 1)) {
            const std::size_t serverEnd = NextSeparator(name, 2);
            const std::size_t shareEnd = serverEnd == std::string_view::npos
                                             ? serverEnd
                                             : NextSeparator(name, serverEnd + 1);
            // A share with nothing after it leaves an empty name.
            name =
                shareEnd == std::string_view::npos ? std::string_view() : name.substr(shareEnd + 1);
        }
        // Takes off a leading separator that is still there, but a lone "\" remains.
        if (name.size() > 1 && IsSeparator(name, 0)) name.remove_prefix(1);
    }
    // Comes after the drive is cut, since the drive hides the dots: "C:..\a" is first "..\a", then
    // "a".
    if (options.soRemoveDots) {
        while (name.size() >= 3 && name.substr(0, 3) == "..\\") name.remove_prefix(3);
    }
    return Text(name);
}

Text LossyCp932(std::string_view utf8) {
    return DisplayFormsOf(utf8).cp932;
}

}  // namespace teishutsu::zip
