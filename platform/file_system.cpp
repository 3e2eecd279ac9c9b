// The kit paths' mapping onto the native ones, the same on every system:
// the system's own calls are in posix/ and win32/.
#include "platform/file_system.h"

#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/cp932.h"
#include "platform/native_names.h"

namespace teishutsu {

namespace {

// Kit path to native path by plain conversion. Separators are found on the
// CP932 bytes, before conversion, so that the 0x5C trail byte of 表 or ソ
// stays part of its character.
std::optional<std::string> ConvertKitPath(std::string_view kitPath) {
    std::string native;
    std::size_t pieceStart = 0;
    auto appendPiece = [&](std::size_t end) -> bool {
        auto piece = Utf8FromCp932(kitPath.substr(pieceStart, end - pieceStart));
        if (!piece) return false;
        native += *piece;
        return true;
    };
    // Steps by whole characters: in the bytes 95 5C 5C 61 (表, "\", "a") the loop visits 0, 2 and
    // 3, so only the 5C at 2 separates and the pieces are 表 and "a".
    for (std::size_t i = 0; i < kitPath.size(); i += CharacterWidthAt(kitPath, i)) {
        if (kitPath[i] == '\\') {
            if (!appendPiece(i)) return std::nullopt;
            native += '/';
            pieceStart = i + 1;
        }
    }
    // The piece after the last separator is still pending here; without this call a path with no
    // "\" at all would come out empty.
    if (!appendPiece(kitPath.size())) return std::nullopt;
    return native;
}

// Both sides keep their closing separator, so that a prefix test compares whole folder names:
// "C:\kit\" does not match "C:\kit2\a".
struct KitFolderMapping {
    Text kitFolder;            // ends in "\"
    std::string nativeFolder;  // ends in "/"
};

// Held shared by NativePath and exclusively by MapKitFolder. A pointer into the vector is good
// only while it is held, since an erase or a push may move the elements.
std::shared_mutex kitFoldersMutex;
std::vector<KitFolderMapping> kitFolders;

// The name's CP932 form with ASCII letters folded, which is how the kit's
// home file system tells two names apart; nothing without a form.
std::optional<Text> FoldedKitName(std::string_view nativeName) {
    auto kit = Cp932FromUtf8(nativeName);
    if (!kit) return std::nullopt;
    // A trail byte can look like a capital letter: ア is 83 41, and 41 is "A". Stepping by
    // characters leaves it alone, where folding it would make another character.
    for (std::size_t i = 0; i < kit->size(); i += CharacterWidthAt(*kit, i)) {
        char& c = (*kit)[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return kit;
}

// The one entry of `nativeFolder` whose folded kit form is `foldedName`, or
// nothing when there is none or more than one.
std::optional<std::string> OnlyEntryNamed(const std::string& nativeFolder, const Text& foldedName) {
    std::optional<std::string> found;
    for (std::string& name : NamesInNativeFolder(nativeFolder)) {
        if (FoldedKitName(name) != foldedName) continue;
        if (found) return std::nullopt;
        found = std::move(name);
    }
    return found;
}

// `relative` (kit form, below `nativeFolder`) on the disk. A part that does
// not exist as converted is looked for among its folder's names; from the
// first part found neither way on, the path stays as converted (a file the
// kit is about to create keeps the kit's spelling).
std::optional<std::string> ResolveBelow(const std::string& nativeFolder,
                                        std::string_view relative) {
    auto converted = ConvertKitPath(relative);
    if (!converted) return std::nullopt;
    std::string whole = nativeFolder + *converted;
    if (relative.empty() || NativeNameExists(whole)) return whole;

    std::string resolved = nativeFolder;
    std::size_t start = 0;
    while (start <= converted->size()) {
        std::size_t end = converted->find('/', start);
        if (end == std::string::npos) end = converted->size();
        const std::string part = converted->substr(start, end - start);
        std::string next = resolved + part;
        if (!part.empty() && !NativeNameExists(next)) {
            const auto folded = FoldedKitName(part);
            const auto only =
                folded ? OnlyEntryNamed(resolved.empty() ? "." : resolved, *folded) : std::nullopt;
            if (!only) return resolved + converted->substr(start);
            next = resolved + *only;
        }
        resolved = next;
        if (end < converted->size()) resolved += '/';
        start = end + 1;
    }
    return resolved;
}

}  // namespace

void MapKitFolder(const Text& kitFolder, const std::string& nativeFolder) {
    KitFolderMapping mapping{kitFolder, nativeFolder};
    // The last byte may be 5C and still be no separator: a folder named "C:\表" ends in the trail
    // byte of 表 and needs its "\" added like any other.
    if (mapping.kitFolder.empty() ||
        !IsCharacterStart(mapping.kitFolder, mapping.kitFolder.size() - 1) ||
        mapping.kitFolder.back() != '\\') {
        mapping.kitFolder += '\\';
    }
    if (mapping.nativeFolder.empty() || mapping.nativeFolder.back() != '/')
        mapping.nativeFolder += '/';
    const std::unique_lock lock(kitFoldersMutex);
    // One mapping for each kit folder: the newest replaces the older one. The spelling is compared
    // byte for byte, so names that differ in case are separate mappings.
    std::erase_if(kitFolders, [&](const KitFolderMapping& known) {
        return known.kitFolder == mapping.kitFolder;
    });
    kitFolders.push_back(std::move(mapping));
}

std::optional<std::string> NativePath(const Text& kitPath) {
    const KitFolderMapping* best = nullptr;
    std::shared_lock lock(kitFoldersMutex);
    for (const KitFolderMapping& mapping : kitFolders) {
        const std::string_view folder(mapping.kitFolder);
        // Lets "C:\kit" match the mapping of "C:\kit\", which the prefix test alone would miss.
        const std::string_view bare = folder.substr(0, folder.size() - 1);
        const bool inside = kitPath.starts_with(folder) || kitPath == bare;
        // The longest folder wins whatever the order of mapping: with "C:\kit\" and "C:\kit\data\"
        // both mapped, "C:\kit\data\a" goes to the second.
        if (inside && (best == nullptr || best->kitFolder.size() < folder.size())) best = &mapping;
    }
    if (best == nullptr) {
        lock.unlock();
        return ConvertKitPath(kitPath);
    }
    // Copied before the lock is released, because another thread may then change the table. The
    // disk lookups that follow run unlocked, so a slow folder does not hold up MapKitFolder.
    const KitFolderMapping mapping = *best;
    lock.unlock();
    // A match by prefix is at least as long as the mapped folder, so a shorter path can only be
    // the bare name. Its result loses the closing "/" too, except for the root, which would become
    // empty.
    if (kitPath.size() < mapping.kitFolder.size()) {
        // The folder named without its trailing separator.
        const std::string& native = mapping.nativeFolder;
        return native.size() > 1 ? native.substr(0, native.size() - 1) : native;
    }
    return ResolveBelow(mapping.nativeFolder,
                        std::string_view(kitPath).substr(mapping.kitFolder.size()));
}

// Splits at "/", which no multi-byte UTF-8 character contains, so "/tmp" gives "\tmp". The
// mappings are not consulted: a file in a mapped folder comes back under its native place, not its
// kit name.
std::optional<Text> KitPathFromNative(const std::string& nativePath) {
    Text kit;
    std::size_t pieceStart = 0;
    // Runs one step past the last byte, so that the final piece is converted by the same branch as
    // the others but gets no "\" after it.
    for (std::size_t i = 0; i <= nativePath.size(); ++i) {
        if (i == nativePath.size() || nativePath[i] == '/') {
            auto piece =
                Cp932FromUtf8(std::string_view(nativePath).substr(pieceStart, i - pieceStart));
            if (!piece) return std::nullopt;
            kit += *piece;
            if (i < nativePath.size()) kit += '\\';
            pieceStart = i + 1;
        }
    }
    return kit;
}

std::vector<DirectoryEntry> ListDirectory(const Text& folder) {
    std::vector<DirectoryEntry> entries;
    auto native = NativePath(folder);
    if (!native) return entries;
    for (DirectoryEntry& entry : ReadDirectory(*native).entries) {
        // Links to files pass, links to folders do not, so a caller that descends into the listed
        // folders cannot be led round in a circle by a link. An entry without a CP932 name also
        // passes, marked by hasKitName.
        const bool kept =
            entry.kind == EntryKind::kFile || (entry.kind == EntryKind::kFolder && !entry.isLink);
        if (kept) entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::uint32_t> FileAttributes(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeFileAttributes(*native);
}

std::optional<std::uint64_t> FileSizeBytes(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeFileSizeBytes(*native);
}

std::optional<LocalTime> LastWriteLocalTime(const Text& path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    return NativeLastWriteLocalTime(*native);
}

}  // namespace teishutsu
