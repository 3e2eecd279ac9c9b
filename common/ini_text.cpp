#include "common/ini_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"

namespace teishutsu {

// A line as the parser sees it, worked out again from where it begins
// whenever a question needs it: keeping this for every line took eighty
// bytes per line, eighty times the file for one of bare CRs.
struct IniLine {
    // A line of text without "=" is a key without a value to the platform:
    // it reads as the default and hides a later key of its name.
    enum class Kind { kBlank, kComment, kSection, kKey, kKeyWithoutValue };
    Kind kind = Kind::kBlank;
    std::size_t begin = 0;       // first byte of the line
    std::size_t contentEnd = 0;  // end of the line without its ending
    std::size_t end = 0;         // end of the line with its ending
    // The section name or key as it matches: blanks trimmed, then ended by a
    // NUL, since every other reader takes the name for a C string.
    std::string_view name;
    std::string_view spelling;  // the key as the line writes it, blanks trimmed
    std::string_view value;     // raw text after the first "=" (keys only)
};

// The key lines of one section, as indexes into keys_: those after its
// header up to the next header.
struct IniSpan {
    std::size_t firstKey = 0;
    std::size_t endKey = 0;
    std::size_t header = kNoHeader;  // an index into headers_
    static constexpr std::size_t kNoHeader = std::numeric_limits<std::size_t>::max();
};

namespace {

using Line = IniLine;
using Span = IniSpan;

// The longest value the platform reader hands back: its buffer of 2048 bytes
// less the terminating NUL.
constexpr std::size_t kMaxValueBytes = 2047;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Ctrl-Z (0x1A) is the end-of-file mark of DOS editors, left at the end of
// old kit files; the platform reader takes it for a blank. Blanks are all
// below 0x40, so they never are the second byte of a double-byte character
// and trimming may work on bytes.
constexpr bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f' ||
           byte == '\x1A';
}

std::string_view TrimLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    text = TrimLeadingBlanks(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

constexpr char FoldAscii(char byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Section and key names match without regard to ASCII letter case. Only
// single-byte characters are folded: the second byte of a double-byte
// character may lie in "A"-"Z" or "a"-"z" (ア is 0x83 0x41) and must match
// exactly.
bool NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    while (i < a.size()) {
        const std::size_t width = CharacterWidthAt(a, i);
        if (width == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        i += width;
    }
    return true;
}

// "]" (0x5D) can be the second byte of a double-byte character (ゾ is
// 0x83 0x5D), so brackets are looked for character by character.
std::size_t FindFirstClosingBracket(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += CharacterWidthAt(text, i)) {
        if (text[i] == ']') return i;
    }
    return std::string_view::npos;
}

// A header's name runs to the last "]" of the line, so "[a]x]" names "a]x"
// and "[a] ; note" names "a", as the platform reads them.
std::size_t FindLastClosingBracket(std::string_view text) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i += CharacterWidthAt(text, i)) {
        if (text[i] == ']') found = i;
    }
    return found;
}

// What kind of line the text is, blanks trimmed: the part of ClassifyLine
// the first pass over the file needs.
Line::Kind KindOf(std::string_view text) {
    if (text.empty()) return Line::Kind::kBlank;
    // "[", ";" and "=" are below 0x40: none of them can be a second byte.
    if (text.front() == ';') return Line::Kind::kComment;
    if (text.front() == '[' && FindLastClosingBracket(text.substr(1)) != std::string_view::npos) {
        return Line::Kind::kSection;
    }
    return text.find('=') == std::string_view::npos ? Line::Kind::kKeyWithoutValue
                                                    : Line::Kind::kKey;
}

Line ClassifyLine(std::string_view contents, std::size_t begin, std::size_t contentEnd,
                  std::size_t end) {
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const std::string_view text = TrimBlanks(contents.substr(begin, contentEnd - begin));
    if (text.empty()) return line;
    // "[", ";" and "=" are below 0x40: none of them can be a second byte.
    if (text.front() == ';') {
        line.kind = Line::Kind::kComment;
        return line;
    }
    if (text.front() == '[') {
        const std::string_view inner = text.substr(1);
        const std::size_t close = FindLastClosingBracket(inner);
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::kSection;
            line.name = UpToNul(TrimBlanks(inner.substr(0, close)));
            return line;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        line.kind = Line::Kind::kKeyWithoutValue;
        line.spelling = text;
    } else {
        line.kind = Line::Kind::kKey;
        line.spelling = TrimBlanks(text.substr(0, equals));
        line.value = text.substr(equals + 1);
    }
    line.name = UpToNul(line.spelling);
    return line;
}

// Calls `visit(begin, contentEnd, end)` for each line after `bodyBegin`.
template <typename Visit>
void ForEachLine(std::string_view contents, std::size_t bodyBegin, Visit visit) {
    std::size_t begin = bodyBegin;
    while (begin < contents.size()) {
        const std::size_t lineBreak = contents.find_first_of("\r\n", begin);
        std::size_t contentEnd = contents.size();
        std::size_t end = contents.size();
        if (lineBreak != std::string_view::npos) {
            contentEnd = lineBreak;
            const bool crlf = contents[lineBreak] == '\r' && lineBreak + 1 < contents.size() &&
                              contents[lineBreak + 1] == '\n';
            end = lineBreak + (crlf ? 2 : 1);
        }
        visit(begin, contentEnd, end);
        begin = end;
    }
}

// The name a key line matches by, as ClassifyLine gives it, without working
// out the rest of the line: a search through many keys looks at each name.
std::string_view KeyNameAt(std::string_view contents, std::size_t begin) {
    const std::size_t stop = contents.find_first_of("=\r\n", begin);
    const std::size_t end = stop == std::string_view::npos ? contents.size() : stop;
    return UpToNul(TrimBlanks(contents.substr(begin, end - begin)));
}

// The order of names as the form NamesMatch compares: single-byte
// characters folded to upper case, double-byte characters as they stand.
// Folding changes no lead byte, so both names split into characters at the
// same places whenever they match, and equal here means NamesMatch.
int CompareFoldedNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    bool aTrail = false;
    bool bTrail = false;
    for (std::size_t i = 0; i < common; ++i) {
        const auto aByte = static_cast<unsigned char>(aTrail ? a[i] : FoldAscii(a[i]));
        const auto bByte = static_cast<unsigned char>(bTrail ? b[i] : FoldAscii(b[i]));
        if (aByte != bByte) return aByte < bByte ? -1 : 1;
        aTrail = !aTrail && CharacterWidthAt(a, i) == 2;
        bTrail = !bTrail && CharacterWidthAt(b, i) == 2;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Rule 3 and rule 4: blanks trimmed, the text up to a NUL, one enclosing pair
// of quotes removed, cut at 2047 bytes without splitting a character.
Text ValueOf(std::string_view raw) {
    std::string_view value = UpToNul(TrimBlanks(raw));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Text(CutAtBytes(value, kMaxValueBytes));
}

// The line ending a new line gets: the file's own (that of its first line
// break), CR LF in a file that has none yet, as the kit's programs write.
std::string_view LineEndingOf(std::string_view contents) {
    const std::size_t lineBreak = contents.find_first_of("\r\n");
    if (lineBreak == std::string_view::npos) return "\r\n";
    if (contents[lineBreak] == '\n') return "\n";
    return contents.substr(lineBreak + 1).starts_with('\n') ? "\r\n" : "\r";
}

bool EndsWithLineBreak(std::string_view text) {
    return text.ends_with('\n') || text.ends_with('\r');
}

bool ContainsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

IniText::IniText(Text contents) : contents_(std::move(contents)) {
    if (contents_.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Error(Sjis("INI ファイルが大きすぎます。"));
    }
    const std::string_view all = contents_;
    if (all.starts_with(kUtf8ByteOrderMark)) bodyBegin_ = kUtf8ByteOrderMark.size();
    // Two passes, the first only counting, so that each list is allocated
    // once at its size: a list grown by doubling would for a while take
    // three times its size.
    std::size_t headerCount = 0;
    std::size_t keyCount = 0;
    const auto kindAt = [&all](std::size_t begin, std::size_t contentEnd) {
        return KindOf(TrimBlanks(all.substr(begin, contentEnd - begin)));
    };
    ForEachLine(all, bodyBegin_, [&](std::size_t begin, std::size_t contentEnd, std::size_t) {
        const Line::Kind kind = kindAt(begin, contentEnd);
        if (kind == Line::Kind::kSection) ++headerCount;
        if (kind == Line::Kind::kKey || kind == Line::Kind::kKeyWithoutValue) ++keyCount;
    });
    headers_.reserve(headerCount);
    keys_.reserve(keyCount);
    ForEachLine(all, bodyBegin_, [&](std::size_t begin, std::size_t contentEnd, std::size_t) {
        const Line::Kind kind = kindAt(begin, contentEnd);
        if (kind == Line::Kind::kSection) headers_.push_back(static_cast<std::uint32_t>(begin));
        if (kind == Line::Kind::kKey || kind == Line::Kind::kKeyWithoutValue) {
            keys_.push_back(static_cast<std::uint32_t>(begin));
        }
    });
}

IniLine IniText::LineAt(std::uint32_t begin) const {
    const std::string_view all = contents_;
    const std::size_t lineBreak = all.find_first_of("\r\n", begin);
    if (lineBreak == std::string_view::npos) {
        return ClassifyLine(all, begin, all.size(), all.size());
    }
    const bool crlf =
        all[lineBreak] == '\r' && lineBreak + 1 < all.size() && all[lineBreak + 1] == '\n';
    return ClassifyLine(all, begin, lineBreak, lineBreak + (crlf ? 2 : 1));
}

// The first section of that name; the lines before the first header answer
// to the empty name.
bool IniText::FindSection(std::string_view name, Span& span) const {
    // The key lines before `offset`: both lists are in file order.
    const auto keysBefore = [this](std::size_t offset) {
        return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), offset) -
                                        keys_.begin());
    };
    if (name.empty()) {
        span.firstKey = 0;
        span.endKey = headers_.empty() ? keys_.size() : keysBefore(headers_.front());
        span.header = Span::kNoHeader;
        return true;
    }
    for (std::size_t h = 0; h < headers_.size(); ++h) {
        if (!NamesMatch(LineAt(headers_[h]).name, name)) continue;
        span.firstKey = keysBefore(headers_[h]);
        span.endKey = h + 1 < headers_.size() ? keysBefore(headers_[h + 1]) : keys_.size();
        span.header = h;
        return true;
    }
    return false;
}

// The first line of the section that names that key, with a value or
// without.
bool IniText::FindKey(const Span& span, std::string_view key, Line& found) const {
    const std::string_view all = contents_;
    for (std::size_t i = span.firstKey; i < span.endKey; ++i) {
        // A name that matches begins with the key's first byte, letter case
        // aside: most lines are passed over on that byte alone.
        std::size_t first = keys_[i];
        while (first < all.size() && IsBlank(all[first])) ++first;
        if (!key.empty() && (first == all.size() || FoldAscii(all[first]) != FoldAscii(key[0]))) {
            continue;
        }
        if (NamesMatch(KeyNameAt(all, keys_[i]), key)) {
            found = LineAt(keys_[i]);
            return true;
        }
    }
    return false;
}

Text IniText::Value(const Text& section, const Text& key, const Text& defaultValue) const {
    Span span;
    Line line;
    if (!FindSection(TrimBlanks(section), span) || !FindKey(span, TrimBlanks(key), line) ||
        line.kind != Line::Kind::kKey) {
        return defaultValue;
    }
    return ValueOf(line.value);
}

std::vector<Text> IniText::Keys(const Text& section) const {
    std::vector<Text> keys;
    Span span;
    if (!FindSection(TrimBlanks(section), span)) return keys;
    for (std::size_t i = span.firstKey; i < span.endKey; ++i) {
        const Line line = LineAt(keys_[i]);
        if (line.kind == Line::Kind::kKey) keys.emplace_back(line.name);
    }
    return keys;
}

void IniText::ForEachInSection(const Text& section,
                               const std::function<void(const IniKeyValue&)>& visit) const {
    Span span;
    if (!FindSection(TrimBlanks(section), span)) return;
    // The line FindKey would find for each name, from the section's key
    // lines sorted by name and, among equal names, by place in the file (so
    // the first of them is the one FindKey finds): a section of many keys is
    // read in one sort rather than one search per key, and the order takes
    // four bytes a key (std::sort, unlike a stable sort, takes no buffer).
    std::vector<std::uint32_t> byName(keys_.begin() + static_cast<std::ptrdiff_t>(span.firstKey),
                                      keys_.begin() + static_cast<std::ptrdiff_t>(span.endKey));
    const std::string_view all = contents_;
    std::sort(byName.begin(), byName.end(), [all](std::uint32_t a, std::uint32_t b) {
        const int order = CompareFoldedNames(KeyNameAt(all, a), KeyNameAt(all, b));
        return order != 0 ? order < 0 : a < b;
    });
    IniKeyValue entry;
    for (std::size_t i = span.firstKey; i < span.endKey; ++i) {
        const Line line = LineAt(keys_[i]);
        if (line.kind != Line::Kind::kKey) continue;
        // Asked for by its listed name, as Value would be.
        const std::string_view asked = TrimBlanks(line.name);
        const auto first = std::lower_bound(
            byName.begin(), byName.end(), asked, [all](std::uint32_t at, std::string_view name) {
                return CompareFoldedNames(KeyNameAt(all, at), name) < 0;
            });
        entry.key.assign(line.name);
        entry.value.clear();
        if (first != byName.end() && NamesMatch(KeyNameAt(all, *first), asked)) {
            const Line found = LineAt(*first);
            if (found.kind == Line::Kind::kKey) entry.value = ValueOf(found.value);
        }
        visit(entry);
    }
}

std::vector<IniKeyValue> IniText::Section(const Text& section) const {
    std::vector<IniKeyValue> entries;
    ForEachInSection(section, [&entries](const IniKeyValue& entry) { entries.push_back(entry); });
    return entries;
}

Text IniText::WithValue(const Text& section, const Text& key, const Text& value) const {
    const std::string_view wantedSection = TrimBlanks(section);
    const std::string_view wantedKey = TrimBlanks(key);
    const std::string_view written = TrimLeadingBlanks(value);
    const std::string_view body = std::string_view(contents_).substr(bodyBegin_);
    const std::string_view ending = LineEndingOf(body);
    Span span;
    const bool sectionFound = FindSection(wantedSection, span);

    if (Line existing; sectionFound && FindKey(span, wantedKey, existing)) {
        if (existing.kind == Line::Kind::kKey && TrimBlanks(existing.value) == written) {
            return contents_;
        }
        // The indentation and the file's spelling of the key stay.
        const auto keyOffset =
            static_cast<std::size_t>(existing.spelling.data() - contents_.data());
        Text result = contents_.substr(0, keyOffset);
        result.append(existing.spelling);
        result += '=';
        result.append(written);
        result.append(contents_, existing.contentEnd, Text::npos);
        return result;
    }

    Text keyLine(wantedKey);
    keyLine += '=';
    keyLine.append(written);
    keyLine.append(ending);
    if (sectionFound) {
        // A new key goes after the last key of the section (or right after its
        // header), so blank lines and comments that lead into the next section
        // stay in front of it.
        std::optional<Line> after;
        for (std::size_t i = span.endKey; i > span.firstKey && !after; --i) {
            Line line = LineAt(keys_[i - 1]);
            if (line.kind == Line::Kind::kKey) after = line;
        }
        if (!after && span.header != Span::kNoHeader) after = LineAt(headers_[span.header]);
        const std::size_t insertAt = after ? after->end : bodyBegin_;
        Text result = contents_.substr(0, insertAt);
        if (after && after->end == after->contentEnd) result.append(ending);
        result += keyLine;
        result.append(std::string_view(contents_).substr(insertAt));
        return result;
    }

    Text result = contents_;
    if (!body.empty() && !EndsWithLineBreak(body)) result.append(ending);
    result += '[';
    result.append(wantedSection);
    result += ']';
    result.append(ending);
    result += keyLine;
    return result;
}

// A name or value that would change the file's structure when written: a
// line break would add lines of its own (an examinee's entry could add keys
// or sections), "=" in a key or "]" in a section name would be read back as
// another name. These cannot be stored faithfully, so the write fails.
bool CanStoreIniValue(const Text& section, const Text& key, const Text& value) {
    if (ContainsLineBreakOrNul(section) || ContainsLineBreakOrNul(key) ||
        ContainsLineBreakOrNul(value)) {
        return false;
    }
    const std::string_view trimmedSection = TrimBlanks(section);
    const std::string_view trimmedKey = TrimBlanks(key);
    if (FindFirstClosingBracket(trimmedSection) != std::string_view::npos) return false;
    // A name ending in a lone first byte would take the "]" after it as its
    // second byte, and the header would no longer close.
    if (!trimmedSection.empty() && IsLeadByte(trimmedSection.back()) &&
        IsCharacterStart(trimmedSection, trimmedSection.size() - 1)) {
        return false;
    }
    if (trimmedKey.empty() || trimmedKey.find('=') != std::string_view::npos) return false;
    // Found by fuzz/ini_roundtrip: a key written first in a file of no
    // sections that begins with the bytes of a byte order mark loses them.
    if (trimmedKey.starts_with(kUtf8ByteOrderMark)) return false;
    return trimmedKey.front() != '[' && trimmedKey.front() != ';';
}

Text ReadIniValueFromBytes(const Text& contents, const Text& section, const Text& key,
                           const Text& defaultValue) {
    return IniText(contents).Value(section, key, defaultValue);
}

std::vector<Text> ListIniKeysFromBytes(const Text& contents, const Text& section) {
    return IniText(contents).Keys(section);
}

std::vector<IniKeyValue> ReadIniSectionFromBytes(const Text& contents, const Text& section) {
    return IniText(contents).Section(section);
}

Text WriteIniValueToBytes(const Text& contents, const Text& section, const Text& key,
                          const Text& value) {
    return IniText(contents).WithValue(section, key, value);
}

}  // namespace teishutsu
