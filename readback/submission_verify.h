// Reading a finished submission file back before it is handed over: every
// entry found through the central directory, its local header checked
// against its record, its data decrypted with the password and inflated
// (by libdeflate when held whole in memory, by zlib's streaming inflate when
// read in chunks), and its CRC-32 and size compared with what the writer
// recorded.
//
// The reader shares no code with the writer (its own record parsing, its own
// cipher on zlib's CRC table, libdeflate's and zlib's inflate, libdeflate's
// CRC-32), so a fault in the writer, the encoder or the encryption shows up
// here instead of at the receiving side.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text_arena.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace teishutsu {

// One entry as read back.
struct ReadBackEntry {
    Text storedName;
    std::uint16_t method = 0;
    bool encrypted = false;
    std::uint32_t crc32 = 0;  // of the decoded data, equal to the record's
    std::uint32_t compressedSizeBytes = 0;
    std::uint32_t uncompressedSizeBytes = 0;
};

// Told the size of every piece of entry data decoded, for a progress
// display; may be empty.
using DecodedBytesHandler = std::function<void(std::uint64_t bytes)>;

// Reads and decodes every entry of the archive at `archivePath` (a kit
// path). Raises an Error (CP932, naming the entry and what is wrong; never
// the password) when the file is not a complete one-disk archive, a record
// is inconsistent or out of bounds, an entry is encrypted and `password`
// empty, the password's check byte does not match, the data does not
// inflate to its end, or the CRC-32 or a size differs from the records.
std::vector<ReadBackEntry> ReadBackArchive(const Text& archivePath, const Text& password,
                                           const DecodedBytesHandler& decoded = {});
// The same on an archive already open, so that what is read is the very file
// that is handed over, whatever happens to its name meanwhile.
std::vector<ReadBackEntry> ReadBackArchive(FileHandle& archive, const Text& password,
                                           const DecodedBytesHandler& decoded = {});

// What the writer says it wrote for one entry.
struct ExpectedEntry {
    Text storedName;
    std::uint32_t crc32 = 0;
    std::uint32_t uncompressedSizeBytes = 0;
};

// The same for every entry of an archive, kept compactly: a submission may
// hold tens of thousands of them while the archive is read back.
class ExpectedEntries {
  public:
    ExpectedEntries() = default;
    explicit ExpectedEntries(const std::vector<ExpectedEntry>& entries);

    void Reserve(std::size_t count) { rows_.reserve(count); }
    void Add(std::string_view storedName, std::uint32_t crc32, std::uint32_t uncompressedSizeBytes);
    std::size_t size() const { return rows_.size(); }
    std::string_view StoredName(std::size_t index) const {
        return names_.View(rows_[index].storedName);
    }
    std::uint32_t Crc32(std::size_t index) const { return rows_[index].crc32; }
    std::uint32_t UncompressedSizeBytes(std::size_t index) const {
        return rows_[index].uncompressedSizeBytes;
    }

  private:
    struct Row {
        TextArena::Ref storedName;
        std::uint32_t crc32 = 0;
        std::uint32_t uncompressedSizeBytes = 0;
    };
    std::vector<Row> rows_;
    TextArena names_;
};

// ReadBackArchive, then the entries must be exactly `expected`, in order,
// with their CRC-32 and sizes, every one of them encrypted when `password`
// is not empty. Raises an Error otherwise.
void VerifyArchive(const Text& archivePath, const Text& password,
                   const std::vector<ExpectedEntry>& expected,
                   const DecodedBytesHandler& decoded = {});
void VerifyArchive(FileHandle& archive, const Text& password,
                   const std::vector<ExpectedEntry>& expected,
                   const DecodedBytesHandler& decoded = {});
void VerifyArchive(FileHandle& archive, const Text& password, const ExpectedEntries& expected,
                   const DecodedBytesHandler& decoded = {});

}  // namespace teishutsu
