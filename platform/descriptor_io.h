// Reads and writes on an open descriptor, each retried until it is done or
// the system gives a reason. The file handle's descriptors of existing files
// stay non-blocking after the open (platform/file_handle.h): Linux's local
// file systems ignore the flag for a regular file, and where another file
// system answers EAGAIN instead of waiting, the descriptor is made blocking
// and the call made again, so that no file system can turn the flag into a
// short read or a lost write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace teishutsu::descriptor_io {

// Up to `capacityBytes` bytes from the current position; 0 at the end,
// nothing on failure (errno set).
std::optional<std::size_t> Read(int descriptor, void* buffer, std::size_t capacityBytes);
// Exactly `sizeBytes` bytes at `offset`, or false (a short file is EIO).
bool ReadExactAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t sizeBytes);
// All `sizeBytes` bytes at the current position, or false. The one loop for
// every descriptor: a write that takes nothing fails with EIO.
bool WriteAll(int descriptor, const void* data, std::size_t sizeBytes);
// All `sizeBytes` bytes at `offset`, the current position left as it is;
// a write that takes nothing fails with EIO too.
bool WriteAllAt(int descriptor, std::uint64_t offset, const void* data, std::size_t sizeBytes);

}  // namespace teishutsu::descriptor_io
