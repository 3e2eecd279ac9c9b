#include "common/ini_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/error.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"

namespace teishutsu {
namespace {

// The longest value the platform reader hands back: its buffer of 2048 bytes
// less the terminating NUL.
constexpr std::size_t kMaxValueBytes = 2047;

// No kit's INI file comes near this; a larger one is not an INI file, and
// reading it whole could take the memory of a small exam PC.
constexpr std::uint64_t kMaxIniFileBytes = std::uint64_t{16} << 20;

// How the parser sees the file: a sequence of lines, each remembered by its
// position so that a write can copy every line it does not change byte for
// byte. A line's ending is "\r\n", "\n" or nothing (the last line of a file
// that does not end in a line break); a lone CR inside a line is content.
struct Line {
    enum class Kind { kOther, kComment, kSection, kKey };
    Kind kind = Kind::kOther;
    std::size_t begin = 0;       // first byte of the line
    std::size_t contentEnd = 0;  // end of the line without its ending
    std::size_t end = 0;         // end of the line with its ending
    std::string_view name;       // section name or key, blanks trimmed
    std::string_view value;      // raw text after the first "=" (keys only)
};

constexpr bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f';
}

// Blanks are all below 0x40, so they never are the second byte of a
// double-byte character and trimming may work on bytes.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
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

// A name in the form in which NamesMatch compares it, for hashing.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (std::size_t i = 0; i < folded.size(); i += CharacterWidthAt(folded, i)) {
        if (CharacterWidthAt(folded, i) == 1) folded[i] = FoldAscii(folded[i]);
    }
    return folded;
}

// "]" (0x5D) can be the second byte of a double-byte character (ゾ is
// 0x83 0x5D), so the closing bracket is looked for character by character.
std::size_t FindClosingBracket(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += CharacterWidthAt(text, i)) {
        if (text[i] == ']') return i;
    }
    return std::string_view::npos;
}

Line ClassifyLine(std::string_view contents, std::size_t begin, std::size_t contentEnd,
                  std::size_t end) {
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    std::string_view text = contents.substr(begin, contentEnd - begin);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return line;
    // "[", ";" and "=" are below 0x40: none of them can be a second byte.
    if (text.front() == ';') {
        line.kind = Line::Kind::kComment;
        return line;
    }
    if (text.front() == '[') {
        const std::string_view inner = text.substr(1);
        const std::size_t close = FindClosingBracket(inner);
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::kSection;
            line.name = TrimBlanks(inner.substr(0, close));
            return line;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    line.name = TrimBlanks(text.substr(0, equals));
    // A line "=value" has no key a caller could name.
    if (line.name.empty()) return line;
    line.kind = Line::Kind::kKey;
    line.value = text.substr(equals + 1);
    return line;
}

std::vector<Line> SplitLines(std::string_view contents) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < contents.size()) {
        const std::size_t newline = contents.find('\n', begin);
        std::size_t contentEnd = 0;
        std::size_t end = 0;
        if (newline == std::string_view::npos) {
            contentEnd = end = contents.size();
        } else {
            end = newline + 1;
            contentEnd = (newline > begin && contents[newline - 1] == '\r') ? newline - 1 : newline;
        }
        lines.push_back(ClassifyLine(contents, begin, contentEnd, end));
        begin = end;
    }
    return lines;
}

// Rule 3 and rule 4: blanks trimmed, one enclosing pair of quotes removed,
// cut at 2047 bytes without splitting a character.
Text ValueOf(std::string_view raw) {
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Text(CutAtBytes(value, kMaxValueBytes));
}

// Calls `visit` for each key line of every section named `section`, in file
// order, until it returns false.
template <typename Visit>
void ForEachKeyOf(const std::vector<Line>& lines, std::string_view section, Visit visit) {
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == Line::Kind::kSection) {
            inSection = NamesMatch(line.name, section);
        } else if (inSection && line.kind == Line::Kind::kKey) {
            if (!visit(line)) return;
        }
    }
}

// The line ending a new line gets: the file's own (that of its first line
// break), CR LF in a file that has none yet, as the kit's programs write.
std::string_view LineEndingOf(std::string_view contents) {
    const std::size_t newline = contents.find('\n');
    if (newline == std::string_view::npos) return "\r\n";
    return (newline > 0 && contents[newline - 1] == '\r') ? "\r\n" : "\n";
}

bool ContainsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

[[noreturn]] void ThrowCannotWrite(const Text& fullPath) {
    throw Error(fullPath + Sjis(" に書き込めません"));
}

[[noreturn]] void ThrowCannotRead(const Text& fullPath, const Text& reason) {
    throw Error(fullPath + Sjis(" を読み込めません。") + reason);
}

// The file's bytes, or nothing when there is no file (a link out of the kit
// counts as none). Anything else that is not a readable regular file of a
// sane size is the kit's fault and is reported, never read as defaults: a
// FIFO would stop the program, a device would never end.
std::optional<Text> ReadIniFile(const ProgramFolder& folder, const Text& relativePath) {
    const Text fullPath = folder.Join(relativePath);
    KitFileContents file = ReadKitFile(folder.path, fullPath, kMaxIniFileBytes);
    switch (file.state) {
        case KitFileState::kRead:
            return std::move(file.bytes);
        case KitFileState::kMissing:
            return std::nullopt;
        case KitFileState::kNotRegular:
            ThrowCannotRead(fullPath, Sjis("通常のファイルではありません。"));
        case KitFileState::kTooLarge:
            ThrowCannotRead(fullPath, Sjis("ファイルが大きすぎます（") +
                                          std::to_string(kMaxIniFileBytes >> 20) +
                                          Sjis(" MiB まで）。"));
        case KitFileState::kUnreadable:
            break;
    }
    ThrowCannotRead(fullPath, SystemErrorText(file.error));
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// True when the platform writer would be refused this file: the user may not
// write it, it carries the read-only attribute (the owner's write bit, which
// even an administrator's writer honours), or it is immutable or append-only.
bool IsWriteRefused(const std::string& nativePath, int fd) {
    if (::access(nativePath.c_str(), W_OK) != 0) return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if ((info.st_mode & S_IWUSR) == 0) return true;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::string FolderOf(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode and owner an existing file keeps when it is replaced.
struct Ownership {
    mode_t mode = 0;
    uid_t user = 0;
    gid_t group = 0;
};

// Creates a file of a fresh name beside `target`; a new file gets the
// permissions an ordinary create gives it (0666 less the umask).
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without entropy the pid and the counter still make the name unique
        // within this process, and O_EXCL catches every other clash.
        unsigned random = 0;
        if (::getentropy(&random, sizeof random) != 0) random = 0;
        temporary = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + "." +
                    std::to_string(::getpid()) + "." + std::to_string(++counter) + "." +
                    std::to_string(random);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Overwrites the file where it stands, without the protection of a rename.
bool RewriteInPlace(const std::string& target, const std::string& contents) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, contents) && ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0;
    ok = ok && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// Replaces the file with `contents` through a temporary file in the same
// folder: the rename is atomic, so a reader (or a crash) sees the old file or
// the new one, never a part of either.
bool ReplaceFile(const std::string& target, const std::string& contents,
                 const std::optional<Ownership>& ownership) {
    std::string temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) {
        // A folder that takes no new files but holds a file the user may
        // write: the platform writer would write the file in place, so do
        // that rather than refuse to save.
        return ownership && (errno == EACCES || errno == EPERM) && RewriteInPlace(target, contents);
    }
    bool ok = WriteAll(fd, contents);
    if (ok && ownership) {
        ok = ::fchmod(fd, ownership->mode) == 0;
        // Keep the file its owner's when an administrator writes it; where
        // that is not allowed the writer owns it, which is still a valid file.
        if (::fchown(fd, ownership->user, ownership->group) != 0) errno = 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace

// A name or value that would change the file's structure when written: a
// line break would add lines of its own (an examinee's entry could add keys
// or sections), "=" in a key or "]" in a section name would be read back as
// another name. These cannot be stored faithfully, so the write fails.
bool CanStoreIniValue(const Text& section, const Text& key, const Text& value) {
    const std::string_view trimmedSection = TrimBlanks(section);
    const std::string_view trimmedKey = TrimBlanks(key);
    if (ContainsLineBreak(trimmedSection) || ContainsLineBreak(trimmedKey) ||
        ContainsLineBreak(value)) {
        return false;
    }
    if (FindClosingBracket(trimmedSection) != std::string_view::npos) return false;
    // A name ending in a lone first byte would take the "]" after it as its
    // second byte, and the header would no longer close.
    if (!trimmedSection.empty() && IsLeadByte(trimmedSection.back()) &&
        IsCharacterStart(trimmedSection, trimmedSection.size() - 1)) {
        return false;
    }
    if (trimmedKey.empty() || trimmedKey.find('=') != std::string_view::npos) return false;
    return trimmedKey.front() != '[' && trimmedKey.front() != ';';
}

Text ReadIniValueFromBytes(const Text& contents, const Text& section, const Text& key,
                           const Text& defaultValue) {
    const std::vector<Line> lines = SplitLines(contents);
    const std::string_view wanted = TrimBlanks(key);
    std::optional<Text> found;
    ForEachKeyOf(lines, TrimBlanks(section), [&](const Line& line) {
        if (!NamesMatch(line.name, wanted)) return true;
        found = ValueOf(line.value);
        return false;
    });
    return found ? *found : defaultValue;
}

std::vector<IniKeyValue> ReadIniSectionFromBytes(const Text& contents, const Text& section) {
    const std::vector<Line> lines = SplitLines(contents);
    std::vector<IniKeyValue> entries;
    std::unordered_set<std::string> seen;
    ForEachKeyOf(lines, TrimBlanks(section), [&](const Line& line) {
        // A repeated key reads as its first occurrence, so it is listed once.
        if (seen.insert(FoldedName(line.name)).second) {
            entries.push_back({Text(line.name), ValueOf(line.value)});
        }
        return true;
    });
    return entries;
}

std::vector<Text> ListIniKeysFromBytes(const Text& contents, const Text& section) {
    std::vector<Text> keys;
    for (IniKeyValue& entry : ReadIniSectionFromBytes(contents, section)) {
        keys.push_back(std::move(entry.key));
    }
    return keys;
}

Text WriteIniValueToBytes(const Text& contents, const Text& section, const Text& key,
                          const Text& value) {
    const std::vector<Line> lines = SplitLines(contents);
    const std::string_view wantedSection = TrimBlanks(section);
    const std::string_view wantedKey = TrimBlanks(key);
    const std::string_view ending = LineEndingOf(contents);

    // The first matching key anywhere in a section of that name is the one
    // read, so it is the one replaced.
    const Line* existing = nullptr;
    ForEachKeyOf(lines, wantedSection, [&](const Line& line) {
        if (!NamesMatch(line.name, wantedKey)) return true;
        existing = &line;
        return false;
    });
    if (existing != nullptr) {
        // The indentation and the file's spelling of the key stay.
        const auto nameOffset = static_cast<std::size_t>(existing->name.data() - contents.data());
        Text result = contents.substr(0, nameOffset);
        result.append(existing->name);
        result += '=';
        result += value;
        result.append(contents, existing->contentEnd, Text::npos);
        return result;
    }

    // A new key goes after the last key of the first section of that name (or
    // right after its header), so blank lines and comments that lead into the
    // next section stay in front of it.
    const Line* insertAfter = nullptr;
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == Line::Kind::kSection) {
            if (insertAfter != nullptr) break;
            inSection = NamesMatch(line.name, wantedSection);
            if (inSection) insertAfter = &line;
        } else if (inSection && line.kind == Line::Kind::kKey) {
            insertAfter = &line;
        }
    }
    const Text keyLine = Text(wantedKey) + "=" + value + Text(ending);
    if (insertAfter != nullptr) {
        Text result = contents.substr(0, insertAfter->end);
        if (insertAfter->end == insertAfter->contentEnd) result += ending;
        result += keyLine;
        result.append(contents, insertAfter->end, Text::npos);
        return result;
    }

    Text result = contents;
    if (!result.empty()) {
        if (result.back() != '\n') result += ending;
        // One empty line between the last section and the new one.
        if (!lines.empty() && lines.back().contentEnd != lines.back().begin) result += ending;
    }
    result += "[";
    result += wantedSection;
    result += "]";
    result += ending;
    result += keyLine;
    return result;
}

Text ReadIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                  const Text& key, const Text& defaultValue) {
    const auto contents = ReadIniFile(folder, relativePath);
    if (!contents) return defaultValue;
    return ReadIniValueFromBytes(*contents, section, key, defaultValue);
}

std::vector<Text> ListIniKeys(const ProgramFolder& folder, const Text& relativePath,
                              const Text& section) {
    const auto contents = ReadIniFile(folder, relativePath);
    if (!contents) return {};
    return ListIniKeysFromBytes(*contents, section);
}

std::vector<IniKeyValue> ReadIniSection(const ProgramFolder& folder, const Text& relativePath,
                                        const Text& section) {
    const auto contents = ReadIniFile(folder, relativePath);
    if (!contents) return {};
    return ReadIniSectionFromBytes(*contents, section);
}

void WriteIniValue(const ProgramFolder& folder, const Text& relativePath, const Text& section,
                   const Text& key, const Text& value) {
    const Text fullPath = folder.Join(relativePath);
    if (!CanStoreIniValue(section, key, value)) ThrowCannotWrite(fullPath);
    const auto native = NativePath(fullPath);
    if (!native) ThrowCannotWrite(fullPath);

    // A link is written through, as the platform writer does, so the link
    // stays a link; but only to a file of the kit: a link that leads out of
    // the kit folder must not let the examinee's entry replace another file.
    const std::optional<std::string> target = ResolveInsideKit(folder.path, fullPath);
    if (!target) ThrowCannotWrite(fullPath);

    Text contents;
    std::optional<Ownership> ownership;
    // O_NONBLOCK: a FIFO in the file's place must not hold the write up.
    const int fd = ::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool refused = ::fstat(fd, &info) != 0 || IsWriteRefused(*target, fd) ||
                             static_cast<std::uint64_t>(info.st_size) > kMaxIniFileBytes;
        ::close(fd);
        // A FIFO, a device or a folder in the file's place is never replaced.
        if (refused) ThrowCannotWrite(fullPath);
        ownership = Ownership{info.st_mode & 07777, info.st_uid, info.st_gid};
        const auto targetKitPath = KitPathFromNative(*target);
        if (!targetKitPath) ThrowCannotWrite(fullPath);
        KitFileContents read = ReadKitFile(folder.path, *targetKitPath, kMaxIniFileBytes);
        if (read.state != KitFileState::kRead) ThrowCannotWrite(fullPath);
        contents = std::move(read.bytes);
    } else if (errno != ENOENT) {
        ThrowCannotWrite(fullPath);
    }

    const Text updated = WriteIniValueToBytes(contents, section, key, value);
    if (!ReplaceFile(*target, updated, ownership)) ThrowCannotWrite(fullPath);
}

}  // namespace teishutsu
