/*
 * Reads files of a kit folder up to a size bound, and resolves paths that must stay inside that
 * folder. Reading opens the file first and then asks the open handle where it lies, so the answer
 * concerns the very file whose bytes are read. ResolveInsideKit works on names instead, since its
 * file need not exist yet, and compares paths with their links resolved.
 */
#include "platform/kit_file.h"

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/native_names.h"

namespace teishutsu {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

std::optional<std::string> RealPath(const std::string& native) {
    return RealNativePath(native.empty() ? "." : native);
}

// The added slash keeps a sibling out: "/exam/site2" does not start with "/exam/site/". The root
// itself does not count as below.
bool IsBelow(const std::string& path, std::string root) {
    if (root.empty() || root.back() != '/') root += '/';
    return path.starts_with(root);
}

// Opens the file for ReadKitFile; not open when `contents` says why.
FileHandle OpenKitFile(const Text& kitFolder, const Text& path, KitFileContents& contents) {
    FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
    if (!file.IsOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            contents.state = KitFileState::kMissing;
        } else if (error == FileHandle::kNotRegularFile) {
            contents.state = KitFileState::kNotRegular;
        } else {
            contents.state = KitFileState::kUnreadable;
            contents.error = error;
        }
        return {};
    }
    const std::optional<bool> inside = file.LiesInside(kitFolder);
    if (!inside) {
        contents.state = KitFileState::kUnreadable;
        // EIO stands in when errno is 0, so that kUnreadable still carries an error.
        contents.error = errno != 0 ? errno : EIO;
        return {};
    }
    if (!*inside) {
        // A file outside the kit folder is reported just like an absent one.
        contents.state = KitFileState::kMissing;
        return {};
    }
    contents.state = KitFileState::kRead;
    return file;
}

}  // namespace

// No size is checked here, so a file that gives kRead may still give kTooLarge in ReadKitFile.
KitFileState KitFileStateOf(const Text& kitFolder, const Text& path) {
    KitFileContents contents;
    OpenKitFile(kitFolder, path, contents);
    return contents.state;
}

KitFileContents ReadKitFile(const Text& kitFolder, const Text& path, std::uint64_t maxBytes) {
    KitFileContents contents;
    FileHandle file = OpenKitFile(kitFolder, path, contents);
    if (!file.IsOpen()) return contents;
    const auto info = file.Stat();
    if (!info) {
        contents.state = KitFileState::kUnreadable;
        contents.error = errno;
        return contents;
    }
    // Checked before the reserve, so that an oversized file costs no memory.
    if (info->sizeBytes > maxBytes) {
        contents.state = KitFileState::kTooLarge;
        return contents;
    }
    contents.bytes.reserve(static_cast<std::size_t>(info->sizeBytes));
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        const auto count = file.Read(chunk.data(), chunk.size());
        if (!count) {
            contents.state = KitFileState::kUnreadable;
            contents.error = errno;
            contents.bytes.clear();
            return contents;
        }
        if (*count == 0) break;
        // The file may have grown since Stat. With a bound of 100000, a first chunk of 65536 fits,
        // but 40000 more would make 105536, and the result is kTooLarge without bytes.
        if (contents.bytes.size() + *count > maxBytes) {
            contents.state = KitFileState::kTooLarge;
            contents.bytes.clear();
            return contents;
        }
        contents.bytes.append(chunk.data(), *count);
    }
    contents.state = KitFileState::kRead;
    return contents;
}

std::optional<std::string> ResolveInsideKit(const Text& kitFolder, const Text& path) {
    const auto nativeFolder = NativePath(kitFolder);
    const auto native = NativePath(path);
    if (!nativeFolder || !native) return std::nullopt;
    const auto root = RealPath(*nativeFolder);
    if (!root) return std::nullopt;
    std::optional<std::string> resolved = RealPath(*native);
    if (!resolved) {
        // A dangling link could lead anywhere once its target is made.
        if (NativeNameExists(*native)) return std::nullopt;
        // Not there yet: the file would be made in its folder, under its name.
        const std::size_t slash = native->rfind('/');
        const std::string folder = slash == std::string::npos ? "." : native->substr(0, slash);
        const std::string name = slash == std::string::npos ? *native : native->substr(slash + 1);
        // "/new.ini" leaves an empty folder part, which means the root, not the current folder.
        const auto realFolder = RealPath(folder.empty() ? "/" : folder);
        // A name of ".." would pass the prefix test as "/kit/.." and yet lead out of "/kit".
        if (!realFolder || name.empty() || name == "." || name == "..") return std::nullopt;
        resolved = (realFolder->back() == '/' ? *realFolder : *realFolder + "/") + name;
    }
    if (!IsBelow(*resolved, *root)) return std::nullopt;
    return resolved;
}

}  // namespace teishutsu
