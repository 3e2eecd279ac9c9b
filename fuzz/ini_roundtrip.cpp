// INI parse -> write -> parse. The input is the file's bytes, then NUL, the
// section, NUL, the key, NUL, the value. A write must change one contiguous
// stretch of the file, read back the written value, leave every other key of
// the section as it was, and be undone exactly by writing the old value once
// its line is in the writer's form. The section read in one pass agrees with
// the listing and the reads of its keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_file.h"
#include "platform/text.h"

using teishutsu::Text;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The matching rule written out independently: ASCII letters folded, the
// two bytes of a double-byte character compared as they are.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        if (teishutsu::IsLeadByte(a[i]) && i + 1 < a.size()) {
            if (a.substr(i, 2) != b.substr(i, 2)) return false;
            i += 2;
            continue;
        }
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
        ++i;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// What a value reads back as: blanks trimmed, one pair of quotes removed,
// cut at 2047 bytes.
Text ReadBack(std::string_view value) {
    value = Trimmed(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Text(teishutsu::CutAtBytes(value, 2047));
}

std::vector<std::string_view> SplitAtNul(std::string_view input) {
    std::vector<std::string_view> parts;
    while (parts.size() < 3) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    parts.push_back(input);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto parts = SplitAtNul(input);
    const Text contents(parts[0]);
    const Text section(parts.size() > 1 ? parts[1] : "s");
    const Text key(parts.size() > 2 ? parts[2] : "k");
    const Text value(parts.size() > 3 ? parts[3] : "v");

    // No value read back is longer than 2047 bytes, so this is no value. A
    // listed key may still read as the default: an earlier line of its name
    // without "=" hides it, and a name with a blank before a NUL cannot be
    // asked for.
    const Text missing(2048, 'm');
    const auto keysBefore = teishutsu::ListIniKeysFromBytes(contents, section);
    for (const Text& listed : keysBefore) {
        const Text read = teishutsu::ReadIniValueFromBytes(contents, section, listed, missing);
        Check(read == missing || read.size() <= 2047);
    }
    // The section read in one pass lists the same keys with the values that
    // reading each of them gives.
    const auto entries = teishutsu::ReadIniSectionFromBytes(contents, section);
    Check(entries.size() == keysBefore.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Check(entries[i].key == keysBefore[i]);
        Check(entries[i].value ==
              teishutsu::ReadIniValueFromBytes(contents, section, entries[i].key));
    }
    if (!teishutsu::CanStoreIniValue(section, key, value)) return 0;

    const Text after = teishutsu::WriteIniValueToBytes(contents, section, key, value);
    Check(teishutsu::ReadIniValueFromBytes(after, section, key, missing) == ReadBack(value));

    // One contiguous stretch changed, everything around it byte for byte.
    std::size_t prefix = 0;
    while (prefix < contents.size() && prefix < after.size() && contents[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < contents.size() - prefix && suffix < after.size() - prefix &&
           contents[contents.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    // What went from the old file lies within one line: a key line's text
    // after its indentation when the key is replaced, nothing when it is added.
    const std::size_t changedBefore = contents.size() - prefix - suffix;
    Check(contents.substr(prefix, changedBefore).find_first_of("\r\n") == Text::npos);

    // The other keys of the section keep their values and their order. A new
    // key joins them (in the first section of that name when there are
    // several, so not always last), as does a line of its name without "="
    // that the write gave a value; either is the first of that name.
    auto keysAfter = teishutsu::ListIniKeysFromBytes(after, section);
    Check(keysAfter.size() == keysBefore.size() || keysAfter.size() == keysBefore.size() + 1);
    if (keysAfter.size() > keysBefore.size()) {
        for (std::size_t i = 0; i < keysAfter.size(); ++i) {
            if (SameName(keysAfter[i], Trimmed(key))) {
                keysAfter.erase(keysAfter.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    Check(keysAfter == keysBefore);
    for (const Text& listed : keysBefore) {
        if (SameName(listed, Trimmed(key))) continue;
        Check(teishutsu::ReadIniValueFromBytes(after, section, listed) ==
              teishutsu::ReadIniValueFromBytes(contents, section, listed));
    }

    // Writing the same value again changes nothing. Another value and back
    // again restores the file once the line is in the writer's form (a value
    // that was already there left the line as it stood, blanks and all).
    Check(teishutsu::WriteIniValueToBytes(after, section, key, value) == after);
    const Text restored = teishutsu::WriteIniValueToBytes(
        teishutsu::WriteIniValueToBytes(after, section, key, "other"), section, key, value);
    Check(teishutsu::ReadIniValueFromBytes(restored, section, key, missing) == ReadBack(value));
    const Text changed = teishutsu::WriteIniValueToBytes(restored, section, key, "other");
    Check(teishutsu::WriteIniValueToBytes(changed, section, key, value) == restored);
    return 0;
}
