// What a file handle does the same way on both systems: moving it, opening
// by kit path, whole reads and writes over descriptor_io, and the questions
// answered from what each system's file says.
#include "platform/file_handle.h"

#include <cerrno>
#include <utility>

#include "platform/descriptor_io.h"
#include "platform/file_system.h"

namespace teishutsu {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileHandle FileHandle::Open(const Text& path, Mode mode) {
    auto native = NativePath(path);
    if (!native) {
        errno = EINVAL;
        return {};
    }
    return OpenNative(*native, mode);
}

FileHandle FileHandle::OpenNative(const std::string& nativePath, Mode mode) {
    Info opened;
    return OpenNative(nativePath, mode, opened);
}

// The handle is const-free on purpose: these change the file behind it.
// NOLINTBEGIN(readability-make-member-function-const)
std::optional<std::size_t> FileHandle::Read(void* buffer, std::size_t capacityBytes) {
    return descriptor_io::Read(descriptor_, buffer, capacityBytes);
}

bool FileHandle::ReadExactAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes) {
    return descriptor_io::ReadExactAt(descriptor_, offset, buffer, sizeBytes);
}

std::optional<std::size_t> FileHandle::ReadFull(void* buffer, std::size_t sizeBytes) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < sizeBytes) {
        const auto count = Read(bytes + done, sizeBytes - done);
        if (!count) return std::nullopt;
        if (*count == 0) break;
        done += *count;
    }
    return done;
}

bool FileHandle::WriteAllAt(std::uint64_t offset, const void* data, std::size_t sizeBytes) {
    return descriptor_io::WriteAllAt(descriptor_, offset, data, sizeBytes);
}

bool FileHandle::WriteAll(const void* data, std::size_t sizeBytes) {
    return descriptor_io::WriteAll(descriptor_, data, sizeBytes);
}
// NOLINTEND(readability-make-member-function-const)

std::optional<std::uint32_t> FileHandle::Attributes(const std::string& nativePath) const {
    if (descriptor_ < 0) return std::nullopt;
    return OpenFileAttributes(descriptor_, nativePath);
}

std::optional<bool> FileHandle::LiesInside(const Text& folder) const {
    const auto nativeFolder = NativePath(folder);
    if (!nativeFolder || descriptor_ < 0) return std::nullopt;
    const auto root = FolderPlace(*nativeFolder);
    if (!root) return std::nullopt;
    return LiesInsidePlace(*root);
}

}  // namespace teishutsu
