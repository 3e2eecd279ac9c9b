// Our INI reader and writer judged by the platform's own private-profile
// functions: ini_judge/ini_judge.c, built with MinGW and run under Wine, reads
// and writes the same files as we do, and the answers are compared byte for
// byte. Wine is a judge, not the rule book: where our rules (common/ini_file.h)
// ask for something else (a cut that never splits a character, lines kept as
// they stand), the case says why and what we answer instead, and the test
// checks that Wine still answers otherwise, so that no note outlives its
// reason.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// No case file holds this text, so an answer equal to it means that the key was not found. That
// keeps a missing key apart from a key whose value is empty.
const char kDefault[] = "(default)";

// Where we answer otherwise than Wine, on purpose.
struct Difference {
    // Printed in both failures a noted case can have: our answer is not the noted one, or Wine has
    // come to agree with us.
    const char* why;
    // A value for a ValueCase, the bytes of the whole file after the write for a WriteCase.
    // Listing cases leave it empty and fill oursListed.
    Text ours;
    std::vector<Text> oursListed = {};
};

// The contents go to the file as raw bytes. A row that stops after the key has no Difference and
// holds no expected answer: whatever Wine answers is what we must answer.
struct ValueCase {
    const char* name;
    Text contents;
    Text section;
    Text key;
    std::optional<Difference> differs = std::nullopt;
};

// A Difference here speaks for the row's own section; the other sections Wine finds in the same
// file must still be listed alike.
struct ListingCase {
    const char* name;
    Text contents;
    Text section;  // listed besides every section Wine finds in the file
    std::optional<Difference> differs = std::nullopt;
};

// What is judged is the whole file after the write, so a changed line ending or a moved blank line
// counts as much as a wrong value.
struct WriteCase {
    const char* name;
    std::optional<Text> before;  // none: the file does not exist
    Text section;
    Text key;
    Text value;
    std::optional<Difference> differs = std::nullopt;
};

// The count is in pieces, not bytes: 1500 times a two-byte character gives 3000 bytes. A count of
// zero gives an empty text.
Text Repeat(const Text& piece, int count) {
    Text text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// A literal with NUL bytes in it, all of them kept.
template <std::size_t kSize>
Text Bytes(const char (&bytes)[kSize]) {
    // The array size counts the literal's own closing NUL, hence the minus one. The length has to
    // be passed, since building the text from the pointer alone would stop at the first NUL
    // inside.
    return Text(bytes, kSize - 1);
}

// The judge's buffer of 2048 bytes holds 2047 and a closing NUL. One more byte after these 2046
// just fits; a two-byte character would be cut in half. It must stand above kValueCases, which
// uses it during initialization, and that runs in order of definition.
const Text kLong2046(2046, 'v');

// Rows may be added anywhere, since requests and answers follow the table's order. For the cut
// cases, count bytes: in a run of two-byte characters 2047 bytes end in the middle of the 1024th,
// so our answer is 1023 whole characters, 2046 bytes.
const ValueCase kValueCases[] = {
    {"plain", "[a]\r\nk=v\r\n", "a", "k"},
    {"LF only", "[a]\nk=v\n", "a", "k"},
    {"lone CR only", "[a]\rk=v\rj=2\r", "a", "j"},
    {"CR, LF and CR LF mixed", "[a]\rk=1\nj=2\r\ni=3", "a", "j"},
    {"CR CR LF", "[a]\r\r\nk=v\r\r\n", "a", "k"},
    {"LF CR", "[a]\n\rk=v\n\r", "a", "k"},
    {"lone CR ends the value", "[a]\r\nk=x\ry\r\n", "a", "k"},
    {"no final line break", "[a]\r\nk=v", "a", "k"},
    {"missing key", "[a]\r\nk=v\r\n", "a", "x"},
    {"missing section", "[a]\r\nk=v\r\n", "b", "k"},
    {"empty file", "", "a", "k"},
    {"key before any section", "k=v\r\n[a]\r\n", "a", "k"},
    {"keys before any section answer to no name", "k=v\r\n[a]\r\n", "", "k"},
    {"an empty header is never found", "[]\r\nk=v\r\n", "", "k"},
    {"a blank header is never found", "[ ]\r\nk=v\r\n", " ", "k"},
    {"key of another section", "[a]\r\n[b]\r\nk=v\r\n", "a", "k"},
    {"section case", "[Abc]\r\nk=v\r\n", "aBC", "k"},
    {"key case", "[a]\r\nKey=v\r\n", "a", "kEY"},
    {"value case kept", "[a]\r\nk=VaLuE\r\n", "a", "k"},
    {"blanks around key and value", "[a]\r\n  k \t= \t v w \t\r\n", "a", "k"},
    {"blanks inside the header", "  [ \ta\t ]  \r\nk=v\r\n", "a", "k"},
    {"blanks inside a section name", "[a b]\r\nk=v\r\n", "a b", "k"},
    {"blanks inside a name are exact", "[a b]\r\nk=v\r\n", "a  b", "k"},
    {"asked names are trimmed", "[a]\r\nk=v\r\n", " a\t", "\tk "},
    {"key with blanks inside", "[a]\r\n x y = 3\r\n", "a", "x y"},
    {"text after the bracket", "[a] ; note\r\nk=v\r\n", "a", "k"},
    {"name runs to the last bracket", "[a]x]\r\nk=v\r\n", "a]x", "k"},
    {"first bracket alone is no name", "[a]x]\r\nk=v\r\n", "a", "k"},
    {"first equals splits", "[a]\r\nk=x=y\r\n", "a", "k"},
    {"empty value", "[a]\r\nk=\r\n", "a", "k"},
    {"blank value", "[a]\r\nk=  \t\r\n", "a", "k"},
    {"double quotes", "[a]\r\nk=\" v \"\r\n", "a", "k"},
    {"single quotes", "[a]\r\nk=  'v'  \r\n", "a", "k"},
    {"empty quotes", "[a]\r\nk=\"\"\r\n", "a", "k"},
    {"quotes of two kinds kept", "[a]\r\nk=\"v'\r\n", "a", "k"},
    {"lone quote kept", "[a]\r\nk=\"\r\n", "a", "k"},
    {"only the outer pair", "[a]\r\nk=\"\"v\"\"\r\n", "a", "k"},
    {"quote, then more text", "[a]\r\nk=\"v\"  x\r\n", "a", "k"},
    {"inner quote kept", "[a]\r\nk=v\"w\r\n", "a", "k"},
    {"comment is no key", "[a]\r\n;k=c\r\nk=v\r\n", "a", "k"},
    {"indented comment", "[a]\r\n  ;k=c\r\n", "a", "k"},
    {"comment after the value stays", "[a]\r\nk=v ; note\r\n", "a", "k"},
    {"first duplicate wins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k"},
    {"only the first of repeated sections", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nk=2\r\n", "a", "k"},
    {"the first of repeated sections wins", "[a]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k"},
    {"line without equals ignored", "[a]\r\nnoise\r\nk=v\r\n", "a", "k"},
    {"line without equals is no key", "[a]\r\nnoise\r\n", "a", "noise"},
    {"line without equals hides a later key", "[a]\r\nk\r\nk=v\r\n", "a", "k"},
    {"unclosed bracket is a key line", "[a]\r\n[k=v\r\n", "a", "[k"},
    {"unclosed header opens nothing", "[a\r\nk=v\r\n", "a", "k"},
    {"empty key", "[a]\r\n=v\r\n", "a", ""},
    {"Ctrl-Z is a blank", "[a]\r\nk=v\x1a\r\n\x1a", "a", "k"},
    {"vertical tab and form feed are blanks", "[a]\r\nk=\vv\f\r\n", "a", "k"},
    {"other control bytes are not", "[a]\r\nk=\x1cv\x1f\r\n", "a", "k"},
    {"ideographic space is no blank", Sjis("[a]\r\nk=　v　\r\n"), "a", "k"},
    {"byte order mark skipped", "\xef\xbb\xbf[a]\r\nk=v\r\n", "a", "k"},
    {"Shift_JIS passes through", Sjis("[基本情報]\r\n冊子名称=表計算ソフト\r\n"), Sjis("基本情報"),
     Sjis("冊子名称")},
    {"0x5C second bytes", Sjis("[表示]\r\nソフト=C:\\表\\ソ\\\r\n"), Sjis("表示"), Sjis("ソフト")},
    // ゾ is 0x83 0x5D: its second byte is "]" and must not close the name.
    {"bracket as second byte", Sjis("[ゾーン]\r\nk=v\r\n"), Sjis("ゾーン"), "k"},
    {"bracket as last second byte", Sjis("[ゾ]\r\nk=v\r\n"), Sjis("ゾ"), "k"},
    // ア is 0x83 0x41 and ヂ 0x83 0x61: folding the second byte would make
    // them one key.
    {"second bytes never folded", Sjis("[a]\r\nヂ=1\r\nア=2\r\n"), "a", Sjis("ア")},
    {"full-width letters never folded", Sjis("[Ａ]\r\nｋ=v\r\n"), Sjis("ａ"), Sjis("Ｋ")},
    {"Greek letters never folded", Sjis("[Α]\r\nk=v\r\n"), Sjis("α"), "k"},
    {"bytes without a character pass", "[a]\r\nk=\x80\xa0\xfd\r\n", "a", "k"},
    {"2047 bytes kept", "[a]\r\nk=" + kLong2046 + "w\r\n", "a", "k"},
    {"cut at 2047 bytes", "[a]\r\nk=" + kLong2046 + "wxyz\r\n", "a", "k"},
    {"very long line before the key", "[a]\r\nk=" + Text(100000, 'v') + "\r\nj=2\r\n", "a", "j"},
    {"long key", "[a]\r\n" + Text(5000, 'k') + "=v\r\n", "a", Text(5000, 'k')},
    {"NUL ends the value", Bytes("[a]\r\nk=x\0y\r\n"), "a", "k"},
    {"NUL ends the key", Bytes("[a]\r\nk\0z=x\r\n"), "a", "k"},
    {"NUL ends the section name", Bytes("[a\0b]\r\nk=1\r\n"), "a", "k"},
    {"NUL after a blank in a key", Bytes("[a]\r\nk \0x=v\r\n"), "a", "k"},
    {"cut that would split a character", "[a]\r\nk=" + kLong2046 + Sjis("表x") + "\r\n", "a", "k",
     Difference{"Wine counts 2047 bytes and leaves the last unwritten", kLong2046}},
    {"cut in a run of double-byte characters", "[a]\r\nk=" + Repeat(Sjis("表"), 1500) + "\r\n", "a",
     "k",
     Difference{"Wine counts 2047 bytes and leaves the last unwritten", Repeat(Sjis("表"), 1023)}},
    {"a comment read as a key", "[a]\r\n;c=1\r\n", "a", ";c",
     Difference{"Wine keeps comment lines as keys; to us they are comments", kDefault}},
    {"a lone first byte", "[a]\r\nk=x\x81\r\n", "a", "k",
     Difference{"Wine replaces it with 0x81 0x45; texts pass through as bytes", "x\x81"}},
    {"a byte outside code page 932", "[a]\r\nk=x\x85\r\n", "a", "k",
     Difference{"Wine replaces it with 0x81 0x45; texts pass through as bytes", "x\x85"}},
    {"UTF-8 text after a byte order mark", "\xef\xbb\xbf[a]\r\nk=表\r\n", "a", "k",
     Difference{"Wine decodes the file as UTF-8; kit files are Shift_JIS and read as bytes", "表"}},
    {"UTF-16", Bytes("\xff\xfe[\0a\0]\0\r\0\n\0k\0=\0v\0"), "a", "k",
     Difference{"Wine reads UTF-16 files; kit files are Shift_JIS", kDefault}},
};

// The section in a row may be one the file lacks, or the empty name; it is asked for all the same.
// In a Difference the first text stays {} and the names we expect come after it, in file order and
// with duplicates and empty names kept.
const ListingCase kListingCases[] = {
    {"file order", Sjis("[年度]\r\n1989=平成\r\n1868=明治\r\n2019=令和\r\n"), Sjis("年度")},
    {"repeated keys listed each time", "[a]\r\nk=1\r\nK=2\r\nj=3\r\nk=4\r\n", "a"},
    {"keys with blanks", "[a]\r\n  x y  = 1\r\n\tz\t=2\r\n", "a"},
    {"empty key after another", "[a]\r\nk=1\r\n=e\r\nj=2\r\n", "a"},
    {"comments, lines without equals and blank lines skipped",
     "[a]\r\n; c=1\r\n\r\nnoise\r\n  \r\nk=1\r\n;\r\n", "a"},
    {"only the first of repeated sections", "[a]\r\nk=1\r\n[b]\r\nx=1\r\n[A]\r\nj=2\r\n", "a"},
    {"keys before any section", "k=v\r\nj=2\r\n[a]\r\ni=3\r\n", ""},
    {"headers of every form",
     "[a]\r\n[k=v\r\n[b\r\nx=1\r\n  [ c ] x ]  \r\ny=2\r\n[d]]\r\nz=3\r\n[]\r\nw=4\r\n", "a"},
    {"lone CR only", "[a]\rk=1\rj=2\r[b]\ri=3", "a"},
    {"LF only", "[a]\nk=1\nj=2\n", "a"},
    {"byte order mark", "\xef\xbb\xbf[a]\r\nk=1\r\n", "a"},
    {"NUL in names", Bytes("[a]\r\nk\0x=1\r\n\0j=2\r\ni=3\r\n"), "a"},
    {"Shift_JIS names with 0x5C and ] second bytes", Sjis("[表ゾ]\r\nソ=1\r\n表=2\r\nゾ=3\r\n"),
     Sjis("表ゾ")},
    {"more than 16 KB of names",
     "[a]\r\n" +
         [] {
             // The names key0 to key2999 take 19890 bytes, and with one NUL after each 22890,
             // which is above 16384 and well within the judge's list buffer of 1 << 20 bytes.
             Text keys;
             for (int i = 0; i < 3000; ++i) keys += "key" + std::to_string(i) + "=v\r\n";
             return keys;
         }(),
     "a"},
    {"missing section", "[a]\r\nk=1\r\n", "b"},
    {"NUL after a blank in a name", Bytes("[a]\r\nk\t\0x=1\r\nj=2\r\n"), "a"},
    {"asked name with blanks", "[a]\r\nk=1\r\n", " a ",
     Difference{"Wine trims the asked name for values but not for listings; we trim it for both",
                {},
                {"k"}}},
    {"empty key first", "[a]\r\n=e\r\nk=1\r\n", "a",
     Difference{"Wine takes a listing that begins with an empty name for no listing; "
                "rule 5 lists every key line",
                {},
                {"", "k"}}},
    {"two empty keys in a row", "[a]\r\nk=1\r\n=e\r\n=f\r\nj=2\r\n", "a",
     Difference{"Wine drops the second line as it loads the file; rule 5 lists every key line",
                {},
                {"k", "", "", "j"}}},
};

// Each row is played twice on separate files, once by Wine and once by us. Where a Difference is
// given, its text must spell out the complete file, untouched lines included.
const WriteCase kWriteCases[] = {
    {"creates the file", std::nullopt, "s", "k", "v"},
    {"creates the file, Shift_JIS", std::nullopt, Sjis("受験者情報"), Sjis("姓"), Sjis("表ソ")},
    {"replaces in place", "; head\r\n[s]\r\na=1\r\nk=old\r\nb=2\r\n", "s", "k", "new"},
    {"keeps the file's spelling of the key", "[S]\r\nKey=1\r\n", "s", "kEY", "2"},
    {"replaces the first duplicate", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3"},
    {"replaces in the first of repeated sections", "[s]\r\nk=1\r\n[t]\r\n[s]\r\nk=2\r\n", "s", "k",
     "3"},
    {"replaces with an empty value", "[s]\r\nk=1\r\n", "s", "k", ""},
    {"drops the value's leading blanks", "[s]\r\nk=1\r\n", "s", "k", " \t v w "},
    {"leaves the file when the value is the same", "[s]\r\n k = 1 \r\n\r\nj=2\n", "s", "k", "1"},
    {"adds at the end of the section", "[s]\r\na=1\r\n[t]\r\nb=2\r\n", "s", "k", "v"},
    {"adds at the end of the last section", "[s]\r\na=1\r\n", "s", "k", "v"},
    {"adds to an empty section", "[s]\r\n[t]\r\n", "s", "k", "v"},
    {"adds to an empty last section", "[s]\r\n", "s", "k", "v"},
    {"adds to a header without break", "[s]", "s", "k", "v"},
    {"adds to the first of repeated sections", "[s]\r\na=1\r\n[t]\r\n[S]\r\nb=2\r\n", "s", "k",
     "v"},
    {"adds after a last key without break", "[s]\r\na=1", "s", "k", "v"},
    {"adds the section at the end", "[s]\r\na=1\r\n", "t", "k", "v"},
    {"adds the section to a file without break", "[s]\r\na=1", "t", "k", "v"},
    {"adds the section to a byte order mark", "\xef\xbb\xbf[s]\r\nk=1\r\n", "t", "k", "v"},
    {"adds to keys before any section", "x=1\r\n[a]\r\nk=v\r\n", "", "j", "2"},
    {"asked names are trimmed", "[s]\r\nk=1\r\n", " s\t", "\tj", "2"},
    {"Shift_JIS with 0x5C second bytes", Sjis("[表]\r\nソ=1\r\n"), Sjis("表"), Sjis("ソ"),
     Sjis("C:\\表\\")},
    {"gives a line without equals its value", "[s]\r\nk\r\nk=1\r\n", "s", "k", "v"},
    {"value with equals and quotes", "[s]\r\nk=1\r\n", "s", "k", "\"a=b\""},
    {"replaces a last line without break", "[s]\r\nk=1", "s", "k", "2",
     Difference{"Wine rewrites every line with a line break; rule 6 keeps the line's own "
                "ending, so writing the old value back restores the file",
                "[s]\r\nk=2"}},
    {"LF endings", "[s]\nk=1\n[t]\n", "s", "k", "2",
     Difference{"Wine rewrites every line with CR LF; rule 6 keeps the other lines",
                "[s]\nk=2\n[t]\n"}},
    {"lone CR endings", "[s]\rk=1\r", "s", "j", "2",
     Difference{"Wine rewrites every line with CR LF; rule 6 keeps the other lines",
                "[s]\rk=1\rj=2\r"}},
    {"blank lines and indentation", "[s]\r\n  a = 1 \r\n\r\n[t]\r\n", "s", "k", "v",
     Difference{"Wine drops blank lines and blanks around every name; rule 6 keeps them",
                "[s]\r\n  a = 1 \r\nk=v\r\n\r\n[t]\r\n"}},
    {"comment leading into the next section", "[s]\r\na=1\r\n; about t\r\n[t]\r\n", "s", "k", "v",
     Difference{"Wine adds after the comment; we add after the last key, so the comment stays "
                "with the section it leads into",
                "[s]\r\na=1\r\nk=v\r\n; about t\r\n[t]\r\n"}},
    {"blank after the new key's name", "[s]\r\n", "s", "k ", "v",
     Difference{"Wine keeps the blank after a new name, though it trims it to find one",
                "[s]\r\nk=v\r\n"}},
    {"blank after the new section's name", "[s]\r\n", "t ", "k", "v",
     Difference{"Wine keeps the blank after a new name, though it trims it to find one",
                "[s]\r\n[t]\r\nk=v\r\n"}},
};

// Writes two lower-case digits, the high half first: 0x5c becomes "5c". Printable uses it too, for
// its escapes.
void AppendHex(char byte, std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    // Where char is signed, a byte from 0x80 up would be negative, and the shift below would give
    // an index outside the digits.
    const auto b = static_cast<unsigned char>(byte);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
}

// Hexadecimal for the judge's request lines; "-" stands for the empty text.
std::string Hex(const Text& bytes) {
    // The judge splits its lines with strtok, which takes a run of blanks as one separator. An
    // empty field would vanish and leave the request one field short, so it needs a visible mark.
    if (bytes.empty()) return "-";
    std::string hex;
    for (const char byte : bytes) AppendHex(byte, hex);
    return hex;
}

// The inverse of Hex for the judge's answers, except that an answer without bytes is empty here
// rather than "-".
Text FromHex(const std::string& hex) {
    Text bytes;
    // Written as i + 1 < size() because size() - 1 would wrap round on an empty text. An odd last
    // digit is left out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Takes the form in which the platform hands back lists: names one after another, each closed by a
// NUL. The bytes "k", NUL, NUL, "j", NUL give "k", "" and "j": two NULs in a row make an empty
// name, while the last NUL adds none.
std::vector<Text> SplitAtNuls(const Text& multiString) {
    std::vector<Text> names;
    std::size_t begin = 0;
    while (begin < multiString.size()) {
        std::size_t nul = multiString.find('\0', begin);
        // The last name may come without its NUL; it then runs to the end, and begin moves past
        // the size, which ends the loop.
        if (nul == Text::npos) nul = multiString.size();
        names.push_back(multiString.substr(begin, nul - begin));
        begin = nul + 1;
    }
    return names;
}

// A file that cannot be opened reads as empty. Ask relies on this: a missing answer file gives no
// lines and so fails its count.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An existing file is emptied first. The stream is a temporary, so it is flushed and closed at the
// end of the statement, before Wine or our reader opens the file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The first of these that exists; Debian's wine64 package installs no
// command in the search path without the wine package.
std::optional<std::string> FindProgram(std::initializer_list<const char*> candidates) {
    // The order of the candidates is the order of preference. They are full paths, because
    // access() does not look along PATH.
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs `argv` with `env`, its output into `log`; the exit status, or -1.
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const fs::path& log) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The spawn call wants pointers to non-const char but does not change the strings. The
    // pointers borrow from argv and env, which must outlive the call.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // Both arrays must end in a null pointer; that is how the callee finds their length.
    args.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input, a child that asks a question gets end of file instead of
    // waiting at the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_APPEND lets the runs of one judge share a log: a later run adds to the earlier output
    // instead of writing over it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added. Standard output must already lead to the log
    // here, or errors would go wherever the test's own output goes.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    // The "p" form looks a bare name up along PATH, which is how "timeout" is found.
    const int spawned =
        ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns its error number directly, and no child exists then, so there is
    // nothing to wait for.
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and counts as -1, so zero means a normal and
    // successful end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One private Wine prefix in a temporary folder and the judge run in it.
class WineJudge {
  public:
    WineJudge() {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-ini-judge-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, which is why the pattern is a
        // modifiable string. On failure root_ stays empty, and Unavailable reports that.
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        fs::create_directories(root_ / "files");
        fs::create_directories(root_ / "home");
    }
    ~WineJudge() {
        // The prefix's server stays a few seconds after its last client; wait
        // for it, so that no process of ours outlives the test.
        if (wineserver_)
            Run({"timeout", "-k", "5", "30", *wineserver_, "-w"}, Environment(), Log());
        // The form with an error code does not throw, so a file that cannot be removed does not
        // end the program from inside a destructor. It comes after the wait, while the server no
        // longer uses the prefix.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Why the judge cannot run here, or nothing.
    std::optional<std::string> Unavailable() {
        // The checks stand in the order of what they need: Ask dereferences wine_ and writes below
        // root_, so both must be settled before the first request.
        if (std::string(TEISHUTSU_INI_JUDGE).empty()) {
            return "the judge was not built: x86_64-w64-mingw32-gcc was missing when CMake ran "
                   "(scripts/install-deps.sh installs gcc-mingw-w64-x86-64)";
        }
        wine_ = FindProgram({"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"});
        // The server program is not needed to ask anything; the destructor uses it to wait for the
        // prefix to shut down.
        wineserver_ = FindProgram(
            {"/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver", "/usr/bin/wineserver"});
        if (!wine_ || !wineserver_) {
            return "Wine is not installed (scripts/install-deps.sh installs wine64)";
        }
        if (root_.empty()) return "no temporary folder";
        // The first run creates the prefix; the code page must be 932 for
        // the "A" functions to hand back Shift_JIS bytes.
        const auto answers = Ask({"A"});
        // The log is copied into the message now, because it goes away with the temporary folder.
        if (!answers) return "Wine does not run here; its output:\n" + ReadFile(Log());
        // The answer to "A" is a bare number without a blank or bytes after it, so it is compared
        // whole and not passed through AnsweredBytes.
        if (answers->size() != 1 || (*answers)[0] != "932") {
            return "Wine's ANSI code page is not 932 (the ja_JP.UTF-8 locale is generated by "
                   "scripts/install-deps.sh)";
        }
        return std::nullopt;
    }

    // A new file for one case: its native path, and its path as Wine's
    // Z: drive shows it.
    fs::path NewFile() {
        // This gives out a name and creates nothing, which the write cases without a previous file
        // need. Numbers are not reused, so no case sees what another wrote.
        return root_ / "files" / ("case" + std::to_string(++fileCount_) + ".ini");
    }
    // Z: stands for the root of the native file system, so the path must be absolute:
    // /tmp/d/files/case1.ini becomes Z:\tmp\d\files\case1.ini.
    static Text WinePath(const fs::path& native) {
        Text path = "Z:" + native.string();
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        return path;
    }

    // Runs the requests in one Wine process; one answer line per request.
    std::optional<std::vector<std::string>> Ask(const std::vector<std::string>& requests) {
        const fs::path requestFile = root_ / "requests.txt";
        const fs::path answerFile = root_ / "answers.txt";
        std::string text;
        // A request is made of a letter, blanks, hexadecimal and "-", so the line break can safely
        // part one from the next, whatever bytes a case holds.
        for (const std::string& request : requests) text += request + "\n";
        WriteFile(requestFile, text);
        // Both files are reused by each call. Without this, a run that ended before opening its
        // answer file could leave the previous answers to be read as its own.
        fs::remove(answerFile);
        // Bounded: a prefix that cannot be created, or a dialog waiting for
        // a display, must fail the test rather than hang it.
        const int status = Run({"timeout", "-k", "10", "240", *wine_, TEISHUTSU_INI_JUDGE,
                                WinePath(requestFile), WinePath(answerFile)},
                               Environment(), Log());
        // This covers the judge's own 2 for a bad request, the status of timeout when the limit is
        // reached, and the -1 of Run.
        if (status != 0) return std::nullopt;
        std::vector<std::string> answers;
        std::istringstream lines(ReadFile(answerFile));
        for (std::string line; std::getline(lines, line);) answers.push_back(line);
        // Callers match answers to requests by position, so a list of another length is refused as
        // a whole rather than read out of step.
        if (answers.size() != requests.size()) return std::nullopt;
        return answers;
    }

    fs::path Log() const { return root_ / "wine.log"; }

  private:
    // The test's own environment less any display, so that Wine opens no
    // window on a display some other test or user has; a private prefix and
    // home, so that nothing lands in the user's menus or caches; no debugging
    // noise; no offer to install Mono or Gecko; Japanese locale.
    std::vector<std::string> Environment() const {
        // A copy is built for the child; the environment of the test process itself stays as it
        // is.
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view e(*entry);
            // Entries with "=" match one variable exactly, while WINE, LC_ and XDG_ drop whole
            // families. HOME, LANG, LC_ALL and the WINE settings are added again below, so
            // dropping them first keeps each from appearing twice.
            if (e.starts_with("DISPLAY=") || e.starts_with("WAYLAND_DISPLAY=") ||
                e.starts_with("WINE") || e.starts_with("LC_") || e.starts_with("LANG=") ||
                e.starts_with("HOME=") || e.starts_with("XDG_")) {
                continue;
            }
            env.emplace_back(e);
        }
        env.emplace_back("WINEPREFIX=" + (root_ / "prefix").string());
        env.emplace_back("HOME=" + (root_ / "home").string());
        env.emplace_back("WINEDEBUG=-all");
        env.emplace_back("WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d");
        env.emplace_back("LANG=ja_JP.UTF-8");
        // LC_ALL outranks LANG and the other LC_ variables. Wine takes its ANSI code page from the
        // locale, and Unavailable checks that this came out as 932.
        env.emplace_back("LC_ALL=ja_JP.UTF-8");
        return env;
    }

    // Holds all that the judge writes: the case files, home, prefix, requests, answers and log.
    // Empty means that the constructor could not make the folder.
    fs::path root_;
    // Set by Unavailable, which must therefore run before any call of Ask.
    std::optional<std::string> wine_;
    std::optional<std::string> wineserver_;
    int fileCount_ = 0;
};

// The answer of one call: its result and the bytes it counts.
Text AnsweredBytes(const std::string& answer) {
    // For "1 76" this skips the count and the blank and decodes "76" to "v". An answer of "0 " has
    // nothing after the blank and gives an empty text.
    return FromHex(answer.substr(answer.find(' ') + 1));
}

Text KitPath(const fs::path& native) {
    return KitPathFromNative(native.string()).value();
}

// The file as the kit's INI functions name it: its folder and its name there.
struct KitFile {
    ProgramFolder folder;
    Text name;
};
// parent_path() comes without a closing separator, so the backslash is added to the folder by
// hand; the name is converted on its own.
KitFile InKit(const fs::path& native) {
    return {ProgramFolder{KitPath(native.parent_path()) + "\\"}, KitPath(native.filename())};
}

// The backslash is escaped as well, so that an "\x" in a message stands for a byte and not for
// text from the file. The character 0x95 0x5C prints as \x95\x5c.
std::string Printable(const Text& bytes) {
    std::string text;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            text += byte;
        } else {
            text += "\\x";
            AppendHex(byte, text);
        }
    }
    // Some cases hold 100000 bytes in one line; the cut keeps a failure readable. It touches the
    // message alone, as the comparison uses the full texts.
    return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

// The overload for listings, which Judge picks by the type of its answers. The quotes make an
// empty name visible as "".
std::string Printable(const std::vector<Text>& names) {
    std::string text = "{";
    for (const Text& name : names) text += "\"" + Printable(name) + "\" ";
    return text.size() > 300 ? text.substr(0, 300) + "...}" : text + "}";
}

// Ours must equal Wine's, or, where the case says why not, equal what the
// case says ours is while Wine's still differs.
template <typename Answer>
void Judge(const char* name, const Answer& ours, const Answer& wine,
           const std::optional<Difference>& differs, const Answer& oursOnPurpose) {
    // Wine's answer is itself the expected value here. The checks are EXPECT and not ASSERT, so
    // one failing case does not hide the ones after it.
    if (!differs) {
        EXPECT_EQ(ours, wine) << name << "\n ours: " << Printable(ours)
                              << "\n Wine: " << Printable(wine);
        return;
    }
    EXPECT_EQ(ours, oursOnPurpose) << name << " (" << differs->why << ")";
    // Guards the note itself: once Wine gives our answer, the Difference has to go from the table
    // and the case becomes a plain one.
    EXPECT_NE(wine, ours) << name << ": Wine now agrees, the note \"" << differs->why
                          << "\" is stale";
}

class IniJudgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // More than a question: this call finds the programs and creates the prefix that the test
        // body then uses. A failure or a skip in SetUp keeps the body from running.
        if (const auto reason = judge_.Unavailable()) {
            // The test command installs both; there the judge must run.
            if (std::getenv("CI") != nullptr) FAIL() << *reason;
            GTEST_SKIP() << *reason;
        }
    }

    // Belongs to one test: the prefix and files are made for it and removed when the fixture is
    // destroyed.
    WineJudge judge_;
};

// Wine is started twice in the body, for two batches. The first holds values, section names and
// writes; the second lists keys and has to wait, since its requests are built from the section
// names in the first answers. Our own reader and writer run between and after them.
TEST_F(IniJudgeTest, AgreesWithThePlatformOnValuesListingsAndWrites) {
    std::vector<std::string> requests;

    std::vector<fs::path> valueFiles;
    for (const ValueCase& c : kValueCases) {
        valueFiles.push_back(judge_.NewFile());
        WriteFile(valueFiles.back(), c.contents);
        requests.push_back("V " + Hex(WineJudge::WinePath(valueFiles.back())) + " " +
                           Hex(c.section) + " " + Hex(c.key) + " " + Hex(kDefault));
    }
    // Every section Wine finds gets its keys listed, so that a header the two
    // readers see differently shows.
    std::vector<fs::path> listingFiles;
    for (const ListingCase& c : kListingCases) {
        listingFiles.push_back(judge_.NewFile());
        WriteFile(listingFiles.back(), c.contents);
        requests.push_back("S " + Hex(WineJudge::WinePath(listingFiles.back())));
    }
    std::vector<fs::path> wineWrites;
    std::vector<fs::path> ourWrites;
    for (const WriteCase& c : kWriteCases) {
        // Two copies with the same start, one for each writer, so that neither works on a file the
        // other has changed.
        wineWrites.push_back(judge_.NewFile());
        ourWrites.push_back(judge_.NewFile());
        // Without a previous text neither file is made, and both writers have to create theirs.
        if (c.before) {
            WriteFile(wineWrites.back(), *c.before);
            WriteFile(ourWrites.back(), *c.before);
        }
        requests.push_back("W " + Hex(WineJudge::WinePath(wineWrites.back())) + " " +
                           Hex(c.section) + " " + Hex(c.key) + " " + Hex(c.value));
    }
    const auto answers = judge_.Ask(requests);
    // Fatal, because the loops below dereference the answers and index them by position.
    ASSERT_TRUE(answers) << "the judge failed; Wine's output:\n" << ReadFile(judge_.Log());

    // Walks the answers in the order the requests were added: values, section names, writes. The
    // three loops below must keep that order and take one answer for each case, or later cases get
    // the wrong answers.
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(kValueCases); ++i) {
        const ValueCase& c = kValueCases[i];
        const Text wine = AnsweredBytes((*answers)[next++]);
        const KitFile file = InKit(valueFiles[i]);
        const Text ours = ReadIniValue(file.folder, file.name, c.section, c.key, kDefault);
        // Without a Difference the last argument is a filler that Judge does not look at.
        Judge(c.name, ours, wine, c.differs, c.differs ? c.differs->ours : Text());
    }

    std::vector<std::string> listingRequests;
    // Runs parallel to listingRequests: entry j tells which case and section the answer j of the
    // second batch belongs to.
    std::vector<std::pair<std::size_t, Text>> listed;  // case, section
    for (std::size_t i = 0; i < std::size(kListingCases); ++i) {
        std::vector<Text> sections = SplitAtNuls(AnsweredBytes((*answers)[next++]));
        // Added by hand because Wine may not report it, as with a missing section, the empty name
        // or " a ". A section that Wine does report is then listed twice, which costs one more
        // request and changes no verdict.
        sections.insert(sections.begin(), kListingCases[i].section);
        for (const Text& section : sections) {
            listed.emplace_back(i, section);
            listingRequests.push_back("K " + Hex(WineJudge::WinePath(listingFiles[i])) + " " +
                                      Hex(section));
        }
    }

    for (std::size_t i = 0; i < std::size(kWriteCases); ++i) {
        const WriteCase& c = kWriteCases[i];
        // The judge writes the result, a blank and then the bytes; a write has none, so the blank
        // ends the line and belongs to the comparison.
        EXPECT_EQ((*answers)[next++], "1 ") << c.name << ": Wine's write failed";
        const KitFile file = InKit(ourWrites[i]);
        WriteIniValue(file.folder, file.name, c.section, c.key, c.value);
        // The files are wrapped in Text because Judge deduces one type from all its answers, and
        // the Difference holds a Text.
        Judge(c.name, Text(ReadFile(ourWrites[i])), Text(ReadFile(wineWrites[i])), c.differs,
              c.differs ? c.differs->ours : Text());
    }

    const auto listings = judge_.Ask(listingRequests);
    ASSERT_TRUE(listings) << "the judge failed; Wine's output:\n" << ReadFile(judge_.Log());
    for (std::size_t j = 0; j < listed.size(); ++j) {
        const ListingCase& c = kListingCases[listed[j].first];
        const Text& section = listed[j].second;
        const std::vector<Text> wine = SplitAtNuls(AnsweredBytes((*listings)[j]));
        const KitFile file = InKit(listingFiles[listed[j].first]);
        const std::vector<Text> ours = ListIniKeys(file.folder, file.name, section);
        // Kept in a variable so that the pointer given to Judge stays valid during the call. The
        // section is named because one case can lead to several listings.
        const std::string name = std::string(c.name) + ", section \"" + Printable(section) + "\"";
        // A note is about the case's own section.
        const bool own = section == c.section;
        // For the case asking " a ", the Difference covers that name alone; section "a", which
        // Wine finds in the same file, is compared plainly and must agree.
        Judge(name.c_str(), ours, wine, own ? c.differs : std::nullopt,
              own && c.differs ? c.differs->oursListed : std::vector<Text>());
    }
}

}  // namespace
}  // namespace teishutsu
