#include "common/ini_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace teishutsu {
namespace {

// The longest value the platform reader hands back: its buffer of 2048 bytes
// less the terminating NUL.
constexpr std::size_t kMaxValueBytes = 2047;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How the parser sees the file: a sequence of lines, each remembered by its
// position so that a write can copy every line it does not change byte for
// byte.
struct Line {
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

struct ParsedIni {
    std::size_t bodyBegin = 0;  // after the byte order mark, if any
    std::vector<Line> lines;
};

// The lines of one section: those after its header up to the next header.
struct SectionSpan {
    std::size_t firstLine = 0;
    std::size_t endLine = 0;
    const Line* header = nullptr;  // none for the lines before the first header
};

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

ParsedIni Parse(std::string_view contents) {
    ParsedIni parsed;
    if (contents.starts_with(kUtf8ByteOrderMark)) parsed.bodyBegin = kUtf8ByteOrderMark.size();
    std::size_t begin = parsed.bodyBegin;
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
        parsed.lines.push_back(ClassifyLine(contents, begin, contentEnd, end));
        begin = end;
    }
    return parsed;
}

// The first section of that name; the lines before the first header answer
// to the empty name.
std::optional<SectionSpan> FindFirstSection(const ParsedIni& parsed, std::string_view name) {
    SectionSpan span;
    bool matches = name.empty();
    for (std::size_t i = 0; i < parsed.lines.size(); ++i) {
        const Line& line = parsed.lines[i];
        if (line.kind != Line::Kind::kSection) continue;
        if (matches) {
            span.endLine = i;
            return span;
        }
        matches = NamesMatch(line.name, name);
        span.firstLine = i + 1;
        span.header = &line;
    }
    if (!matches) return std::nullopt;
    span.endLine = parsed.lines.size();
    return span;
}

// The first line of the section that names that key, with a value or
// without.
const Line* FindKey(const ParsedIni& parsed, const SectionSpan& span, std::string_view key) {
    for (std::size_t i = span.firstLine; i < span.endLine; ++i) {
        const Line& line = parsed.lines[i];
        const bool namesAKey =
            line.kind == Line::Kind::kKey || line.kind == Line::Kind::kKeyWithoutValue;
        if (namesAKey && NamesMatch(line.name, key)) return &line;
    }
    return nullptr;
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
    const ParsedIni parsed = Parse(contents);
    const auto span = FindFirstSection(parsed, TrimBlanks(section));
    if (!span) return defaultValue;
    const Line* line = FindKey(parsed, *span, TrimBlanks(key));
    if (line == nullptr || line->kind != Line::Kind::kKey) return defaultValue;
    return ValueOf(line->value);
}

std::vector<Text> ListIniKeysFromBytes(const Text& contents, const Text& section) {
    const ParsedIni parsed = Parse(contents);
    const auto span = FindFirstSection(parsed, TrimBlanks(section));
    std::vector<Text> keys;
    if (!span) return keys;
    for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
        if (parsed.lines[i].kind == Line::Kind::kKey) keys.emplace_back(parsed.lines[i].name);
    }
    return keys;
}

std::vector<IniKeyValue> ReadIniSectionFromBytes(const Text& contents, const Text& section) {
    const ParsedIni parsed = Parse(contents);
    const auto span = FindFirstSection(parsed, TrimBlanks(section));
    std::vector<IniKeyValue> entries;
    if (!span) return entries;
    // The line FindKey would find for each name, by the form NamesMatch
    // compares, so that a section of many keys is read in one pass rather
    // than one search per key.
    const auto folded = [](std::string_view name) {
        std::string form(name);
        for (std::size_t at = 0; at < form.size(); at += CharacterWidthAt(form, at)) {
            if (CharacterWidthAt(form, at) == 1) form[at] = FoldAscii(form[at]);
        }
        return form;
    };
    std::unordered_map<std::string, const Line*> firstLines;
    for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
        const Line& line = parsed.lines[i];
        if (line.kind == Line::Kind::kKey || line.kind == Line::Kind::kKeyWithoutValue) {
            firstLines.try_emplace(folded(line.name), &line);
        }
    }
    for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
        const Line& line = parsed.lines[i];
        if (line.kind != Line::Kind::kKey) continue;
        // Asked for by its listed name, as ReadIniValueFromBytes would be.
        const auto first = firstLines.find(folded(TrimBlanks(line.name)));
        const bool hasValue = first != firstLines.end() && first->second->kind == Line::Kind::kKey;
        entries.push_back({Text(line.name), hasValue ? ValueOf(first->second->value) : Text()});
    }
    return entries;
}

Text WriteIniValueToBytes(const Text& contents, const Text& section, const Text& key,
                          const Text& value) {
    const ParsedIni parsed = Parse(contents);
    const std::string_view wantedSection = TrimBlanks(section);
    const std::string_view wantedKey = TrimBlanks(key);
    const std::string_view written = TrimLeadingBlanks(value);
    const std::string_view body = std::string_view(contents).substr(parsed.bodyBegin);
    const std::string_view ending = LineEndingOf(body);
    const auto span = FindFirstSection(parsed, wantedSection);

    if (const Line* existing = span ? FindKey(parsed, *span, wantedKey) : nullptr) {
        if (existing->kind == Line::Kind::kKey && TrimBlanks(existing->value) == written) {
            return contents;
        }
        // The indentation and the file's spelling of the key stay.
        const auto keyOffset =
            static_cast<std::size_t>(existing->spelling.data() - contents.data());
        Text result = contents.substr(0, keyOffset);
        result.append(existing->spelling);
        result += '=';
        result.append(written);
        result.append(contents, existing->contentEnd, Text::npos);
        return result;
    }

    Text keyLine(wantedKey);
    keyLine += '=';
    keyLine.append(written);
    keyLine.append(ending);
    if (span) {
        // A new key goes after the last key of the section (or right after its
        // header), so blank lines and comments that lead into the next section
        // stay in front of it.
        const Line* after = span->header;
        for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
            if (parsed.lines[i].kind == Line::Kind::kKey) after = &parsed.lines[i];
        }
        const std::size_t insertAt = after != nullptr ? after->end : parsed.bodyBegin;
        Text result = contents.substr(0, insertAt);
        if (after != nullptr && after->end == after->contentEnd) result.append(ending);
        result += keyLine;
        result.append(std::string_view(contents).substr(insertAt));
        return result;
    }

    Text result = contents;
    if (!body.empty() && !EndsWithLineBreak(body)) result.append(ending);
    result += '[';
    result.append(wantedSection);
    result += ']';
    result.append(ending);
    result += keyLine;
    return result;
}

}  // namespace teishutsu
