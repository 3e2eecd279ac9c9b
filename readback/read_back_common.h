// What the read-back check's files share: the record layouts it parses
// (its own reading of the ZIP application note, apart from the writer's), the
// sizes it reads and holds by, and how it says that an archive failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/error.h"
#include "platform/text.h"

namespace teishutsu::readback {

// Record layouts of the ZIP application note, section 4.3.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kCentralRecordSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kCentralRecordBytes = 46;
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kMaxCommentBytes = 0xFFFF;
constexpr std::size_t kEncryptionHeaderBytes = 12;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
// Strong encryption and the masked central directory: what this reader (and
// the receiving side) cannot open.
constexpr std::uint16_t kFlagsNotReadable = 0x0040 | 0x2000;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
// An entry with more data than this is read and decrypted on a thread of its
// own, up to this many chunks ahead of its inflation.
constexpr std::uint64_t kReadAheadAboveBytes = std::uint64_t{1} << 20;
constexpr std::size_t kChunksAhead = 8;
// Smaller entries are read a window of several at a time. Each reading
// thread holds one window: eight of them stay well within the memory the
// package step may take, and one holds about a hundred typical answer files.
constexpr std::size_t kWindowSpanBytes = std::size_t{128} * 1024;
// A data descriptor without its signature is read as 16 bytes all the same.
constexpr std::size_t kDescriptorReadBytes = 16;
constexpr std::size_t kWindowBytes = kWindowSpanBytes + kDescriptorReadBytes;
// Larger entries are read by a thread up to this many at once, a chunk of
// each in turn, their chunks decrypted together (the practical folder's
// decryption in half the CPU at the same wall time). Each holds a chunk and
// an inflate state. An entry that is the only large one is read alone, with
// its own reading thread when it is larger than kReadAheadAboveBytes.
constexpr std::size_t kAloneLanes = 4;
// An entry held whole in a window is decoded in one call into a buffer of
// its stated size when that is at most this: eight reading threads then
// hold at most 4 MiB for it, and only when entries that large are met. The
// few that decode to more (a window's 128 KiB of Deflate can hold a
// thousand times that) go to zlib's streaming inflate.
constexpr std::size_t kWholeOutputBytes = std::size_t{512} * 1024;

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] inline void Fail(std::string_view storedName, const char* utf8What) {
    Text text = Sjis("作成した提出用ファイルを読み直して確かめられませんでした");
    if (!storedName.empty()) text += Sjis("（") + Text(storedName) + Sjis("）");
    throw Error(text + Sjis("：") + Sjis(utf8What));
}

// What is wrong with an entry's data, whichever inflate found it.
constexpr const char* kNotInflatedToItsEnd = "圧縮データを最後まで展開できません。";
constexpr const char* kDecodedSizeDiffers = "展開した大きさが合いません。";
constexpr const char* kCrcDiffers = "CRC-32 が合いません。";

struct CentralRecord {
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSizeBytes = 0;
    std::uint32_t uncompressedSizeBytes = 0;
    std::uint32_t localHeaderOffset = 0;
    // The name stays in the directory as read: tens of thousands of entries
    // would otherwise each hold a copy of their own.
    std::uint32_t nameAt = 0;
    std::uint16_t nameBytes = 0;
};

// A stretch of the archive read with one call. The entries that lie in it
// are checked and decoded from memory, and their decryption is done for all
// of them together: ten thousand small entries would otherwise cost five
// reads each and a decryption chain each that leaves the core mostly idle.
struct Window {
    std::uint64_t offset = 0;
    std::size_t sizeBytes = 0;
    std::uint8_t* bytes = nullptr;

    bool Holds(std::uint64_t at, std::uint64_t size) const {
        return bytes != nullptr && at >= offset && size <= sizeBytes &&
               at - offset <= sizeBytes - size;
    }
    std::uint8_t* At(std::uint64_t at) const { return bytes + (at - offset); }
};

// Consecutive entries read through one window.
struct Batch {
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint64_t windowOffset = 0;
    std::size_t windowBytes = 0;
};

// Where an entry's data was found, once its local header passed.
struct Located {
    std::uint64_t dataOffset = 0;  // of the encryption header, if any
    // The data (encryption header included) lies in the batch's window and
    // within the entry's own stretch, and was decrypted there in place.
    bool inWindow = false;
};

}  // namespace teishutsu::readback
