/*
 * Splits kit paths at separators found by walking whole characters, and builds a kit path from a
 * native folder, registering the pair with MapKitFolder before handing it out.
 */
#include "common/kit_path.h"

#include "common/native_name.h"
#include "platform/file_system.h"

namespace teishutsu {

bool IsSeparatorAt(std::string_view path, std::size_t index) {
    return index < path.size() && path[index] == '\\' && IsCharacterStart(path, index);
}

std::size_t LastSeparator(std::string_view path) {
    std::size_t last = std::string_view::npos;
    // Walking from the start tells a separator from a second byte: for 61 5C 95 5C ("a\表") i takes
    // 0, 1 and 2, so `last` stays 1.
    for (std::size_t i = 0; i < path.size(); i += CharacterWidthAt(path, i)) {
        if (path[i] == '\\') last = i;
    }
    return last;
}

void AddTrailingBackslash(Text& path) {
    if (path.empty() || !IsSeparatorAt(path, path.size() - 1)) path += '\\';
}

Text ExtractFilePath(std::string_view path) {
    const std::size_t last = LastSeparator(path);
    if (last == std::string_view::npos) return {};
    return Text(path.substr(0, last + 1));
}

Text ExtractFileDir(std::string_view path) {
    const std::size_t last = LastSeparator(path);
    if (last == std::string_view::npos) return {};
    return Text(path.substr(0, last));
}

Text ExtractFileName(std::string_view path) {
    const std::size_t last = LastSeparator(path);
    if (last == std::string_view::npos) return Text(path);
    return Text(path.substr(last + 1));
}

bool IsInsideFolder(std::string_view path, std::string_view baseFolder) {
    // The added separator keeps "a\bc" from counting as inside "a\b". The folder itself is not
    // inside either, as the path must be longer than the base.
    Text base(baseFolder);
    AddTrailingBackslash(base);
    return path.size() > base.size() && path.substr(0, base.size()) == base;
}

ProgramFolder ProgramFolderFromNative(const std::string& nativeFolder) {
    std::string native = NativePathFromSystem(nativeFolder);
    // The closing '/' makes every find below succeed; an npos `end` would wrap `start` back to 0
    // and the loop would not finish.
    if (native.empty() || native.back() != '/') native += '/';
    Text kit;
    std::size_t start = 0;
    // Part by part, so that a "\\" of a native name cannot pose as a separator.
    while (start < native.size()) {
        const std::size_t end = native.find('/', start);
        Text part = DisplayFormsOf(std::string_view(native).substr(start, end - start)).cp932;
        // Stepping by character leaves the 0x5C inside 表 alone, and the one-byte overwrite keeps
        // the length the loop relies on.
        for (std::size_t i = 0; i < part.size(); i += CharacterWidthAt(part, i)) {
            if (part[i] == '\\') part[i] = '?';
        }
        kit += part + "\\";
        start = end + 1;
    }
    MapKitFolder(kit, native);
    return ProgramFolder{kit};
}

}  // namespace teishutsu
