// The records of the ZIP application note this writer reads and writes:
// local file header, data descriptor, central directory record and end of
// central directory record. Every field is written on its own, little-endian,
// never as a packed host structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"
#include "zip/zip_entry.h"

namespace teishutsu::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
inline constexpr std::uint32_t kCentralRecordSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;

inline constexpr std::size_t kLocalHeaderBytes = 30;
inline constexpr std::size_t kDataDescriptorBytes = 16;
inline constexpr std::size_t kCentralRecordBytes = 46;
inline constexpr std::size_t kEndRecordBytes = 22;

// Format limits without ZIP64.
inline constexpr std::uint64_t kMaxEntries = 0xFFFF;
inline constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

struct EndRecord {
    std::uint16_t diskNumber = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t totalEntries = 0;
    std::uint32_t directorySizeBytes = 0;
    std::uint32_t directoryOffset = 0;
    std::string comment;
};

// The records, appended to `out`. The local header carries the entry's
// directory fields, its extra field included; the caller keeps names and
// fields within their 16-bit lengths.
void AppendLocalHeader(std::vector<std::uint8_t>& out, const ZipEntry& entry);
void AppendDataDescriptor(std::vector<std::uint8_t>& out, const ZipEntryFields& entry);
void AppendCentralRecord(std::vector<std::uint8_t>& out, const ZipEntry& entry);
// The same from the fixed fields and the texts kept apart from them.
void AppendCentralRecord(std::vector<std::uint8_t>& out, const ZipEntryFields& entry,
                         std::string_view storedName, std::string_view extraField,
                         std::string_view comment);
void AppendEndRecord(std::vector<std::uint8_t>& out, const EndRecord& end);

std::size_t LocalHeaderSizeBytes(const ZipEntry& entry);

// The end record of an archive file of `fileSizeBytes` bytes and where it
// starts: the last signature, searched backwards from the end, whose declared
// comment fits in the bytes after it. Nothing when there is none or the file
// cannot be read.
struct FoundEndRecord {
    EndRecord record;
    std::uint64_t offset = 0;
};
std::optional<FoundEndRecord> FindEndRecord(FileHandle& file, std::uint64_t fileSizeBytes);

// The central directory described by `end`, every entry unchanged. Raises
// "Invalid file - not a PKZip file" for a record without its signature or
// outside the file, and for an archive spanning disks.
std::vector<ZipEntry> ReadCentralDirectory(FileHandle& file, const FoundEndRecord& end);

// Where the data of `entry` starts in its archive file, after checking its
// local header and that its data lies inside the file; raises "Invalid file -
// not a PKZip file" otherwise.
std::uint64_t LocateEntryData(FileHandle& file, std::uint64_t fileSizeBytes, const ZipEntry& entry);

}  // namespace teishutsu::zip
