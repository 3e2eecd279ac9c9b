/*
 * Writes and reads the fixed-layout records of a ZIP file: local headers, data descriptors, the
 * central directory and its end record. Reading starts at the back: FindEndRecord gives the end
 * record and its offset, ReadCentralDirectory uses both to list the entries, and LocateEntryData
 * takes one entry to the first byte of its data. The Append functions add to the end of the
 * caller's buffer. Offsets and lengths read from a file are checked against its bounds before they
 * are followed; a bad directory or local header throws, while a missing end record gives an empty
 * result.
 */
#include "zip/zip_records.h"

#include <algorithm>
#include <cassert>

#include "common/error.h"

namespace teishutsu::zip {
namespace {

const char* const kInvalidArchive = "Invalid file - not a PKZip file";

// Low byte first whatever the machine's own byte order: 0x1234 is written as 34 12. Put32 does the
// same over four bytes.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFU));
    }
}

void PutBytes(std::vector<std::uint8_t>& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The text may have at most 65,535 bytes. The cast keeps only the low 16 bits, so for a longer
// text the written length would disagree with the bytes that follow it.
std::uint16_t Length16(std::string_view bytes) {
    assert(bytes.size() <= 0xFFFF);
    return static_cast<std::uint16_t>(bytes.size());
}

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool EndsWithSeparator(const std::string& name) {
    if (name.empty()) return false;
    const char last = name.back();
    if (last == '/') return true;
    // "\" can be the second byte of a character and needs the check for a character start; "/"
    // cannot, so it is accepted at once above.
    return last == '\\' && IsCharacterStart(name, name.size() - 1);
}

}  // namespace

std::size_t LocalHeaderSizeBytes(const ZipEntry& entry) {
    // Must stay equal to what AppendLocalHeader writes, which reserves by this figure.
    return kLocalHeaderBytes + entry.storedName.size() + entry.extraField.size();
}

void AppendLocalHeader(std::vector<std::uint8_t>& out, const ZipEntry& entry) {
    // One allocation for the record rather than one per doubling of it:
    // every entry writes its header, twice.
    out.reserve(out.size() + LocalHeaderSizeBytes(entry));
    // The order of the fields is the file format. LocateEntryData counts on it, finding the two
    // lengths at offsets 26 and 28 of the record.
    Put32(out, kLocalHeaderSignature);
    Put16(out, entry.versionNeeded);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, entry.dosTime);
    Put16(out, entry.dosDate);
    // The real CRC and sizes, also when a data descriptor repeats them.
    Put32(out, entry.crc32);
    Put32(out, entry.compressedSizeBytes);
    Put32(out, entry.uncompressedSizeBytes);
    // Both lengths come before both texts, as a reader needs them to tell where the name ends and
    // the extra field begins.
    Put16(out, Length16(entry.storedName));
    Put16(out, Length16(entry.extraField));
    PutBytes(out, entry.storedName);
    PutBytes(out, entry.extraField);
}

void AppendDataDescriptor(std::vector<std::uint8_t>& out, const ZipEntryFields& entry) {
    Put32(out, kDataDescriptorSignature);
    Put32(out, entry.crc32);
    Put32(out, entry.compressedSizeBytes);
    Put32(out, entry.uncompressedSizeBytes);
}

void AppendCentralRecord(std::vector<std::uint8_t>& out, const ZipEntry& entry) {
    // The entry itself passes as its fixed fields, which are its base class.
    AppendCentralRecord(out, entry, entry.storedName, entry.extraField, entry.comment);
}

// Takes the texts as views, so a caller that holds them apart from the fields need not build a
// whole ZipEntry. ReadCentralDirectory reads the same layout back by offset; a change of order
// here needs the same change there.
void AppendCentralRecord(std::vector<std::uint8_t>& out, const ZipEntryFields& entry,
                         std::string_view storedName, std::string_view extraField,
                         std::string_view comment) {
    Put32(out, kCentralRecordSignature);
    Put16(out, entry.versionMadeBy);
    Put16(out, entry.versionNeeded);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, entry.dosTime);
    Put16(out, entry.dosDate);
    Put32(out, entry.crc32);
    Put32(out, entry.compressedSizeBytes);
    Put32(out, entry.uncompressedSizeBytes);
    Put16(out, Length16(storedName));
    Put16(out, Length16(extraField));
    Put16(out, Length16(comment));
    Put16(out, entry.diskNumberStart);
    Put16(out, entry.internalAttributes);
    Put32(out, entry.externalAttributes);
    Put32(out, entry.localHeaderOffset);
    PutBytes(out, storedName);
    PutBytes(out, extraField);
    PutBytes(out, comment);
}

void AppendEndRecord(std::vector<std::uint8_t>& out, const EndRecord& end) {
    Put32(out, kEndRecordSignature);
    Put16(out, end.diskNumber);
    Put16(out, end.directoryDisk);
    Put16(out, end.entriesOnDisk);
    Put16(out, end.totalEntries);
    Put32(out, end.directorySizeBytes);
    Put32(out, end.directoryOffset);
    // The length is the last fixed field, at offset 20, where FindEndRecord looks for it.
    Put16(out, Length16(end.comment));
    PutBytes(out, end.comment);
}

std::optional<FoundEndRecord> FindEndRecord(FileHandle& file, std::uint64_t fileSizeBytes) {
    // Without this the subtraction below would wrap round for a short file.
    if (fileSizeBytes < kEndRecordBytes) return std::nullopt;
    // Candidates start at 0 .. fileSize - 22; they are scanned from the last
    // one down, a block at a time, each block read with the 21 bytes after it
    // so that a record across the block boundary is seen whole.
    constexpr std::uint64_t kBlockBytes = std::uint64_t{64} * 1024;
    std::vector<std::uint8_t> window;
    // One past the last candidate. A file of 100 bytes has 79 of them, 0 to 78.
    std::uint64_t candidatesEnd = fileSizeBytes - kEndRecordBytes + 1;
    while (candidatesEnd > 0) {
        const std::uint64_t first = candidatesEnd > kBlockBytes ? candidatesEnd - kBlockBytes : 0;
        // For a file of 200,000 bytes, candidatesEnd is 199,979 and first is 134,443, so the
        // window has 65,557 bytes: 65,536 candidates and the 21 bytes after them.
        const auto windowBytes =
            static_cast<std::size_t>(candidatesEnd - 1 + kEndRecordBytes - first);
        window.resize(windowBytes);
        if (!file.ReadExactAt(first, window.data(), windowBytes)) return std::nullopt;
        // Compares before it counts down, so the body sees candidatesEnd - 1 down to first, and a
        // first of 0 ends the loop correctly although the type is unsigned.
        for (std::uint64_t candidate = candidatesEnd; candidate-- > first;) {
            const std::uint8_t* p = window.data() + (candidate - first);
            if (Get32(p) != kEndRecordSignature) continue;
            const std::uint16_t commentBytes = Get16(p + 20);
            // The signature may turn up by chance in other data; a comment length that runs past
            // the file rules the candidate out and the scan goes on. Bytes left over after the
            // comment are accepted.
            if (candidate + kEndRecordBytes + commentBytes > fileSizeBytes) continue;
            FoundEndRecord found;
            found.offset = candidate;
            found.record.diskNumber = Get16(p + 4);
            found.record.directoryDisk = Get16(p + 6);
            found.record.entriesOnDisk = Get16(p + 8);
            found.record.totalEntries = Get16(p + 10);
            found.record.directorySizeBytes = Get32(p + 12);
            found.record.directoryOffset = Get32(p + 16);
            found.record.comment.resize(commentBytes);
            // Read from the file again, as a comment can be longer than the part of the window
            // behind its record.
            if (commentBytes > 0 && !file.ReadExactAt(candidate + kEndRecordBytes,
                                                      found.record.comment.data(), commentBytes)) {
                return std::nullopt;
            }
            return found;
        }
        // The next block ends where this one began, so no candidate is skipped or tried twice.
        candidatesEnd = first;
    }
    return std::nullopt;
}

std::vector<ZipEntry> ReadCentralDirectory(FileHandle& file, const FoundEndRecord& end) {
    const EndRecord& record = end.record;
    // Only an archive held on a single disk is accepted.
    if (record.diskNumber != 0 || record.directoryDisk != 0 ||
        record.entriesOnDisk != record.totalEntries) {
        throw Error(kInvalidArchive);
    }
    // Every record must lie between the directory's start and the end record,
    // so a damaged count or offset can neither read past the file nor loop.
    const std::uint64_t limit = end.offset;
    std::uint64_t position = record.directoryOffset;
    // Also keeps the subtraction in the reserve below from wrapping round.
    if (position > limit) throw Error(kInvalidArchive);
    std::vector<ZipEntry> entries;
    // The count alone is not believed: 65,535 entries claimed in 460 bytes reserve room for 10, as
    // each record takes at least 46.
    entries.reserve(
        std::min<std::uint64_t>(record.totalEntries, (limit - position) / kCentralRecordBytes));
    std::uint8_t fixed[kCentralRecordBytes];
    for (std::uint32_t i = 0; i < record.totalEntries; ++i) {
        // The order matters: bounds, then the read, then the signature, so `fixed` is looked at
        // only once it has been filled.
        if (position + kCentralRecordBytes > limit ||
            !file.ReadExactAt(position, fixed, sizeof(fixed)) ||
            Get32(fixed) != kCentralRecordSignature) {
            throw Error(kInvalidArchive);
        }
        ZipEntry entry;
        entry.action = ZipEntryAction::kUnchanged;
        entry.versionMadeBy = Get16(fixed + 4);
        entry.versionNeeded = Get16(fixed + 6);
        entry.flags = Get16(fixed + 8);
        entry.method = Get16(fixed + 10);
        entry.dosTime = Get16(fixed + 12);
        entry.dosDate = Get16(fixed + 14);
        entry.crc32 = Get32(fixed + 16);
        entry.compressedSizeBytes = Get32(fixed + 20);
        entry.uncompressedSizeBytes = Get32(fixed + 24);
        const std::uint16_t nameBytes = Get16(fixed + 28);
        const std::uint16_t extraBytes = Get16(fixed + 30);
        const std::uint16_t commentBytes = Get16(fixed + 32);
        entry.diskNumberStart = Get16(fixed + 34);
        entry.internalAttributes = Get16(fixed + 36);
        entry.externalAttributes = Get32(fixed + 38);
        entry.localHeaderOffset = Get32(fixed + 42);
        const std::uint64_t variableBytes =
            static_cast<std::uint64_t>(nameBytes) + extraBytes + commentBytes;
        // Checked before the buffer is made and read. The three lengths add up to 196,605 at most.
        if (position + kCentralRecordBytes + variableBytes > limit) throw Error(kInvalidArchive);
        // One read fetches all three texts, which are then cut apart in file order: name, extra
        // field, comment.
        std::string variable(static_cast<std::size_t>(variableBytes), '\0');
        if (variableBytes > 0 &&
            !file.ReadExactAt(position + kCentralRecordBytes, variable.data(), variable.size())) {
            throw Error(kInvalidArchive);
        }
        // Names made on an MS-DOS host are in the OEM code page, which on a
        // Japanese system is the ANSI one (932): they are taken as they are.
        entry.storedName = variable.substr(0, nameBytes);
        entry.extraField = variable.substr(nameBytes, extraBytes);
        entry.comment = variable.substr(static_cast<std::size_t>(nameBytes) + extraBytes);
        // Either sign is enough: the attribute bit, or a name that ends in a separator.
        entry.isDirectory =
            (entry.externalAttributes & 0x10U) != 0 || EndsWithSeparator(entry.storedName);
        entries.push_back(std::move(entry));
        // Records vary in length: one with a 5-byte name and no other text moves the position by
        // 51.
        position += kCentralRecordBytes + variableBytes;
    }
    return entries;
}

std::uint64_t LocateEntryData(FileHandle& file, std::uint64_t fileSizeBytes,
                              const ZipEntry& entry) {
    std::uint8_t fixed[kLocalHeaderBytes];
    // Widened to 64 bits, so that adding to an offset near 4 GB does not wrap round and pass the
    // check.
    const std::uint64_t offset = entry.localHeaderOffset;
    if (offset + kLocalHeaderBytes > fileSizeBytes ||
        !file.ReadExactAt(offset, fixed, sizeof(fixed)) || Get32(fixed) != kLocalHeaderSignature) {
        throw Error(kInvalidArchive);
    }
    // Uses the lengths in the local header, not those of `entry`, since the extra field there may
    // differ from the central one. A header at 100 with a 5-byte name and no extra field puts the
    // data at 135.
    const std::uint64_t dataOffset =
        offset + kLocalHeaderBytes + Get16(fixed + 26) + Get16(fixed + 28);
    // All the compressed bytes must lie within the file; an empty entry may begin exactly at its
    // end.
    if (dataOffset + entry.compressedSizeBytes > fileSizeBytes) throw Error(kInvalidArchive);
    return dataOffset;
}

}  // namespace teishutsu::zip
