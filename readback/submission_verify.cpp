/*
 * Reads a finished archive back through ArchiveReader and, to verify it, compares each entry with
 * the writer's list. The path overloads open the file and pass the handle on, and verification
 * ends in the overload that takes ExpectedEntries. Entries are matched by position, so they must
 * be added in archive order. Differences are raised only after ReadEach returns, so an error
 * thrown while reading comes first.
 */
#include "readback/submission_verify.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"
#include "readback/archive_reader.h"
#include "readback/read_back_common.h"

namespace teishutsu {

std::vector<ReadBackEntry> ReadBackArchive(FileHandle& archive, const Text& password,
                                           const DecodedBytesHandler& decoded) {
    return readback::ArchiveReader(archive, password, decoded).ReadAll();
}

namespace {

// What was read differs from what was written; the first difference in
// entry order is reported, once every entry is known to read well.
struct Mismatch {
    Text storedName;
    const char* utf8What = nullptr;
};

}  // namespace

std::vector<ReadBackEntry> ReadBackArchive(const Text& archivePath, const Text& password,
                                           const DecodedBytesHandler& decoded) {
    FileHandle archive = FileHandle::Open(archivePath, FileHandle::Mode::kRead);
    return ReadBackArchive(archive, password, decoded);
}

void VerifyArchive(const Text& archivePath, const Text& password,
                   const std::vector<ExpectedEntry>& expected, const DecodedBytesHandler& decoded) {
    FileHandle archive = FileHandle::Open(archivePath, FileHandle::Mode::kRead);
    VerifyArchive(archive, password, expected, decoded);
}

ExpectedEntries::ExpectedEntries(const std::vector<ExpectedEntry>& entries) {
    rows_.reserve(entries.size());
    for (const ExpectedEntry& entry : entries) {
        Add(entry.storedName, entry.crc32, entry.uncompressedSizeBytes);
    }
}

void ExpectedEntries::Add(std::string_view storedName, std::uint32_t crc32,
                          std::uint32_t uncompressedSizeBytes) {
    // The row keeps only the Ref into names_, which StoredName turns back into text.
    rows_.push_back({names_.Add(storedName), crc32, uncompressedSizeBytes});
}

void VerifyArchive(FileHandle& archive, const Text& password,
                   const std::vector<ExpectedEntry>& expected, const DecodedBytesHandler& decoded) {
    // The temporary list lives until the call returns, so passing it by reference holds.
    VerifyArchive(archive, password, ExpectedEntries(expected), decoded);
}

void VerifyArchive(FileHandle& archive, const Text& password, const ExpectedEntries& expected,
                   const DecodedBytesHandler& decoded) {
    // Compared as they are read: the entries read back are never held
    // beside the ones expected.
    std::optional<Mismatch> mismatch;
    std::size_t count = 0;
    readback::ArchiveReader(archive, password, decoded)
        .ReadEach([&](std::size_t i, const readback::CentralRecord& entry, std::string_view name) {
            // Set before the early return, so surplus entries count too: with 3 expected and 5
            // read, count ends at 5.
            count = i + 1;
            // Also keeps the lookups below within the expected rows.
            if (mismatch || i >= expected.size()) return;
            const std::string_view wanted = expected.StoredName(i);
            if (name != wanted) {
                // Names the entry expected here, not the one found.
                mismatch = Mismatch{Text(wanted), "項目の名前または順序が違います。"};
            } else if (entry.crc32 != expected.Crc32(i) ||
                       entry.uncompressedSizeBytes != expected.UncompressedSizeBytes(i)) {
                mismatch = Mismatch{Text(name), "CRC-32 または大きさが書き込んだ値と違います。"};
            } else if (!password.empty() && (entry.flags & readback::kFlagEncrypted) == 0) {
                mismatch = Mismatch{Text(name), "暗号化されていません。"};
            }
        });
    // Checked before the mismatch: if a, b, c were expected and a, c read, b differs at index 1,
    // but the count, 2 against 3, is what gets reported.
    if (count != expected.size()) readback::Fail({}, "項目の数が書き込んだ数と違います。");
    if (mismatch) readback::Fail(mismatch->storedName, mismatch->utf8What);
}

}  // namespace teishutsu
