// One entry of an archive: its stored name, where its data comes from, and
// the fields of its central directory record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace teishutsu {

enum class ZipEntryAction : std::uint8_t {
    kUnchanged,  // read from the archive file; its data is copied as it stands
    kAdd,        // added since the last save; its data is read from the source
    kDelete,     // dropped during a save; removed from the list afterwards
};

// The fixed-size part of an entry: its central directory record without the
// names and fields of variable length, and what the writer does with it.
struct ZipEntryFields {
    bool isDirectory = false;
    ZipEntryAction action = ZipEntryAction::kAdd;
    // An added entry whose `externalAttributes` came with it (the caller
    // listed the file): its source is not asked for them again.
    bool attributesListed = false;

    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSizeBytes = 0;
    std::uint32_t uncompressedSizeBytes = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
};

struct ZipEntry : ZipEntryFields {
    Text storedName;  // CP932 bytes with "\" between folders
    Text sourcePath;  // absolute kit path of the source; empty for read entries
    // The source as the file system names it, for an entry added by that
    // name (AddFile); every read of the source then uses it.
    std::string nativeSourcePath;
    std::string extraField;
    std::string comment;
};

// Values of the records this writer produces.
namespace zip {
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kVersionStored = 10;
inline constexpr std::uint16_t kVersionDeflated = 20;
// High byte of "version made by" for names holding bytes of 0x80 and above,
// which readers of this kit take as code-page names.
inline constexpr std::uint16_t kHostCodePageNames = 11;
}  // namespace zip

}  // namespace teishutsu
