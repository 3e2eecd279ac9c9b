// The reader's reading of the records: the central directory, each entry's
// local header against its record, the encryption header's check byte, the
// data decoded and its data descriptor. Apart from which thread reads which
// entries (archive_reader_lanes.cpp).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "readback/archive_reader.h"
#include "readback/data_chunks.h"
#include "readback/entry_check.h"
#include "readback/read_back_common.h"

namespace teishutsu::readback {

// Raises an error unless all of the bytes were read, so callers can use the buffer without a check
// of their own.
void ArchiveReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes,
                           std::string_view name) {
    // Compares by subtraction because `offset + sizeBytes` could wrap; the first test keeps the
    // subtraction itself from doing so.
    if (offset > sizeBytes_ || sizeBytes > sizeBytes_ - offset) {
        Fail(name, "ファイルが途中で切れています。");
    }
    if (file_.ReadExactAt(offset, buffer, sizeBytes)) return;
    // Saved before Stat, which may overwrite errno.
    const int error = errno;
    // A file that is shorter now than when the read-back began was cut
    // meanwhile; anything else is the disk's refusal to read it.
    const auto now = file_.Stat();
    if (now && now->sizeBytes < offset + sizeBytes) Fail(name, "ファイルが途中で切れています。");
    Text text = Sjis("作成した提出用ファイルを読み直して確かめられませんでした");
    if (!name.empty()) text += Sjis("（") + Text(name) + Sjis("）");
    throw Error(text + Sjis("：ファイルを読み込めません。") + SystemErrorText(error));
}

void ArchiveReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes,
                           std::string_view name, const Window& window) {
    // A range only partly in the window is read from the file as a whole.
    if (window.Holds(offset, sizeBytes)) {
        // memcpy must not be given a null pointer, even for zero bytes.
        if (sizeBytes > 0) std::memcpy(buffer, window.At(offset), sizeBytes);
        return;
    }
    ReadAt(offset, buffer, sizeBytes, name);
}

// Finds the end record, then loads and parses the central directory it points to. Besides
// returning the records it sets directoryOffset_ and directory_, which StretchEnd, NameOf and
// Locate depend on, so it has to run before them.
std::vector<CentralRecord> ArchiveReader::ReadDirectory() {
    if (sizeBytes_ < kEndRecordBytes) Fail({}, "ZIP 形式のファイルではありません。");
    // The end record is the last thing in the file, followed only by its
    // comment: a candidate counts only when its comment ends the file.
    const std::size_t tailBytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeBytes_, kEndRecordBytes + kMaxCommentBytes));
    std::vector<std::uint8_t> tail(tailBytes);
    const std::uint64_t tailOffset = sizeBytes_ - tailBytes;
    ReadAt(tailOffset, tail.data(), tail.size(), {});
    // `tailBytes` stands for "not found", as no record can start there.
    std::size_t end = tailBytes;
    // Searches backwards. The decrement happens in the condition, so the first position tried is
    // `tailBytes - kEndRecordBytes` and the last is 0, without the unsigned index wrapping inside
    // the loop.
    for (std::size_t at = tailBytes - kEndRecordBytes + 1; at-- > 0;) {
        if (Le32(&tail[at]) == kEndRecordSignature &&
            at + kEndRecordBytes + Le16(&tail[at + 20]) == tailBytes) {
            end = at;
            break;
        }
    }
    if (end == tailBytes) Fail({}, "終端レコードがありません。");
    const std::uint8_t* record = &tail[end];
    const std::uint16_t entriesOnDisk = Le16(record + 8);
    const std::uint16_t totalEntries = Le16(record + 10);
    const std::uint32_t directoryBytes = Le32(record + 12);
    directoryOffset_ = Le32(record + 16);
    if (Le16(record + 4) != 0 || Le16(record + 6) != 0 || entriesOnDisk != totalEntries) {
        Fail({}, "複数のディスクに分かれた形式です。");
    }
    // The directory has to end exactly where the end record starts. This also bounds the
    // allocation below by the file's size. The sum is taken in 64 bits because two 32-bit values
    // can overflow.
    if (static_cast<std::uint64_t>(directoryOffset_) + directoryBytes != tailOffset + end) {
        Fail({}, "中央ディレクトリの位置が終端レコードと合いません。");
    }

    directory_.resize(directoryBytes);
    const std::vector<std::uint8_t>& directory = directory_;
    ReadAt(directoryOffset_, directory_.data(), directory_.size(), {});
    std::vector<CentralRecord> records;
    records.reserve(totalEntries);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < totalEntries; ++i) {
        // `at` never passes the directory's end, so the subtraction cannot wrap, and the signature
        // is read only when a whole fixed part is left.
        if (directory.size() - at < kCentralRecordBytes ||
            Le32(&directory[at]) != kCentralRecordSignature) {
            Fail({}, "中央ディレクトリのレコードが壊れています。");
        }
        const std::uint8_t* p = &directory[at];
        CentralRecord entry;
        entry.versionNeeded = Le16(p + 6);
        entry.flags = Le16(p + 8);
        entry.method = Le16(p + 10);
        entry.dosTime = Le16(p + 12);
        entry.dosDate = Le16(p + 14);
        entry.crc32 = Le32(p + 16);
        entry.compressedSizeBytes = Le32(p + 20);
        entry.uncompressedSizeBytes = Le32(p + 24);
        const std::size_t nameBytes = Le16(p + 28);
        // Name, extra field and comment follow the fixed part. Only the name is used, but all
        // three count towards the start of the next record.
        const std::size_t variableBytes = nameBytes + Le16(p + 30) + Le16(p + 32);
        if (Le16(p + 34) != 0) Fail({}, "複数のディスクに分かれた形式です。");
        entry.localHeaderOffset = Le32(p + 42);
        if (directory.size() - at - kCentralRecordBytes < variableBytes) {
            Fail({}, "中央ディレクトリのレコードが壊れています。");
        }
        // Kept as an offset into directory_, from which NameOf makes its views; directory_ must
        // therefore stay unchanged while records or names are in use.
        entry.nameAt = static_cast<std::uint32_t>(at + kCentralRecordBytes);
        entry.nameBytes = static_cast<std::uint16_t>(nameBytes);
        at += kCentralRecordBytes + variableBytes;
        records.push_back(entry);
    }
    // Bytes left over mean that the entry count and the directory's size disagree.
    if (at != directory.size()) Fail({}, "中央ディレクトリの大きさが合いません。");
    return records;
}

// Checks that later steps rely on: once this returns, the data ends at or before the central
// directory, and an encrypted entry is long enough for its encryption header.
Located ArchiveReader::Locate(const CentralRecord& record, const Window& window) {
    const std::string_view name = NameOf(record);
    std::array<std::uint8_t, kLocalHeaderBytes> local{};
    ReadAt(record.localHeaderOffset, local.data(), local.size(), name, window);
    if (Le32(local.data()) != kLocalHeaderSignature) Fail(name, "ローカルヘッダーがありません。");
    const std::size_t nameBytes = Le16(&local[26]);
    // Taken from the local header because its extra field may differ in length from the one in the
    // central directory, and the data starts after this one.
    const std::size_t extraBytes = Le16(&local[28]);
    const std::uint64_t nameOffset =
        static_cast<std::uint64_t>(record.localHeaderOffset) + kLocalHeaderBytes;
    bool nameMatches = false;
    // Compared in place when the window holds the name, which saves a copy.
    if (window.Holds(nameOffset, nameBytes)) {
        nameMatches = std::string_view(reinterpret_cast<const char*>(window.At(nameOffset)),
                                       nameBytes) == name;
    } else {
        Text localName(nameBytes, '\0');
        ReadAt(nameOffset, localName.data(), nameBytes, name);
        nameMatches = localName == name;
    }
    if (!nameMatches || Le16(&local[4]) != record.versionNeeded ||
        Le16(&local[6]) != record.flags || Le16(&local[8]) != record.method ||
        Le16(&local[10]) != record.dosTime || Le16(&local[12]) != record.dosDate) {
        Fail(name, "ローカルヘッダーが中央ディレクトリと合いません。");
    }
    const bool descriptor = (record.flags & kFlagDataDescriptor) != 0;
    const std::uint32_t localCrc = Le32(&local[14]);
    const std::uint32_t localCompressed = Le32(&local[18]);
    const std::uint32_t localUncompressed = Le32(&local[22]);
    const bool localMatches = localCrc == record.crc32 &&
                              localCompressed == record.compressedSizeBytes &&
                              localUncompressed == record.uncompressedSizeBytes;
    // With a data descriptor the local fields may be left zero.
    const bool localZero = localCrc == 0 && localCompressed == 0 && localUncompressed == 0;
    // The zeros count only when all three fields are zero and the descriptor flag is set. A zero
    // CRC beside filled-in sizes fails, unless the record has the same values.
    if (!localMatches && !(descriptor && localZero)) {
        Fail(name, "ローカルヘッダーの CRC または大きさが中央ディレクトリと合いません。");
    }
    if ((record.flags & kFlagsNotReadable) != 0) Fail(name, "読めない暗号化の形式です。");

    Located located;
    located.dataOffset = nameOffset + nameBytes + extraBytes;
    // Data may touch the directory but not enter it: with the directory at 150, 50 bytes from
    // offset 100 pass and 51 fail. CheckDescriptor subtracts on the strength of this.
    if (located.dataOffset + record.compressedSizeBytes > directoryOffset_) {
        Fail(name, "データが中央ディレクトリに重なっています。");
    }
    if ((record.flags & kFlagEncrypted) != 0) {
        if (password_.empty()) Fail(name, "暗号化されていますが、パスワードがありません。");
        if (record.compressedSizeBytes < kEncryptionHeaderBytes) {
            Fail(name, "暗号化ヘッダーが足りません。");
        }
    }
    return located;
}

// Leaves offset, size and either inMemory or decipher at the first byte after the encryption
// header, ready for the data. The size must have passed Locate, or the copy and subtraction here
// could run past the entry.
ArchiveReader::OpenedData ArchiveReader::OpenData(const CentralRecord& record,
                                                  const Located& located, const Window& window) {
    const std::string_view name = NameOf(record);
    OpenedData data;
    data.offset = located.dataOffset;
    data.sizeBytes = record.compressedSizeBytes;
    // A window passed here must hold encrypted entries already decrypted; no decipher is set up
    // for them.
    data.inMemory = window.Holds(data.offset, data.sizeBytes) ? window.At(data.offset) : nullptr;
    if ((record.flags & kFlagEncrypted) != 0) {
        std::array<std::uint8_t, kEncryptionHeaderBytes> header{};
        if (data.inMemory != nullptr) {
            std::memcpy(header.data(), data.inMemory, header.size());
            data.inMemory += header.size();
        } else {
            data.decipher.emplace(initialKeys_);
            ReadAt(data.offset, header.data(), header.size(), name);
            // All of the header goes through the decipher although only its last byte is compared,
            // because the keys for the data depend on every byte before it.
            data.decipher->Decrypt(header.data(), header.size());
        }
        // With a data descriptor the check byte is the high byte of the
        // time; otherwise that of the CRC (application note 6.1.6).
        const auto check = static_cast<std::uint8_t>(
            (record.flags & kFlagDataDescriptor) != 0 ? record.dosTime >> 8 : record.crc32 >> 24);
        if (header[kEncryptionHeaderBytes - 1] != check) {
            Fail(name, "パスワードの確認バイトが合いません。");
        }
        data.offset += kEncryptionHeaderBytes;
        data.sizeBytes -= kEncryptionHeaderBytes;
    }
    // Comes after the password check, so an entry that fails both is reported for its password.
    if (record.method != kMethodStored && record.method != kMethodDeflated) {
        Fail(name, "知らない圧縮方式です。");
    }
    return data;
}

// Data in memory is checked in one piece; other data is read, decrypted and fed chunk by chunk, so
// its size does not decide how much is held at once.
std::uint64_t ArchiveReader::Decode(const CentralRecord& record, const Located& located,
                                    const Window& window, Workspace& space,
                                    const DecodedBytesHandler& decoded) {
    const std::string_view name = NameOf(record);
    OpenedData data = OpenData(record, located, window);
    if (data.inMemory != nullptr) {
        CheckWhole(record, name, {data.inMemory, static_cast<std::size_t>(data.sizeBytes)}, space,
                   decoded);
    } else {
        // Lane 0 of the workspace, since only one entry is decoded at a time here.
        DataCheck check(record, name, space, 0, decoded);
        const DataChunks::ReadAt read = [&](std::uint64_t at, std::uint8_t* buffer,
                                            std::size_t sizeBytes) {
            ReadAt(at, buffer, sizeBytes, name);
        };
        // Takes a pointer into `data`, which must outlive `chunks`; null means the bytes are not
        // encrypted.
        DataChunks chunks(read, data.offset, data.sizeBytes,
                          data.decipher ? &*data.decipher : nullptr);
        // Runs at least once, so an entry without data also gets a Feed with `last` set.
        for (;;) {
            const std::span<std::uint8_t> chunk = chunks.Next();
            const bool last = chunks.AllHandedOut();
            check.Feed(chunk, last);
            if (last) break;
        }
    }
    // OpenData moved the offset forward and cut the size by the same amount, so the sum is still
    // the end of the compressed data.
    return CheckDescriptor(record, data.offset + data.sizeBytes, window);
}

// ReadEach compares the returned offset with the next local header, so a descriptor that the next
// entry overlaps is noticed there.
std::uint64_t ArchiveReader::CheckDescriptor(const CentralRecord& record, std::uint64_t end,
                                             const Window& window) {
    if ((record.flags & kFlagDataDescriptor) == 0) return end;
    std::array<std::uint8_t, 16> tail{};
    // The last entry's descriptor may have fewer than 16 bytes before the directory. With `end` at
    // 1000 and the directory at 1012, 12 bytes are read, enough for a descriptor without
    // signature, and 1012 is returned.
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(tail.size(), directoryOffset_ - end));
    ReadAt(end, tail.data(), available, NameOf(record), window);
    // The signature of the descriptor is optional (application note 4.3.9.3).
    const std::size_t skip =
        (available >= 16 && Le32(tail.data()) == kDataDescriptorSignature) ? 4 : 0;
    // All three values must match the central record, which also covers entries whose local fields
    // were left zero.
    if (available < skip + 12 || Le32(&tail[skip]) != record.crc32 ||
        Le32(&tail[skip + 4]) != record.compressedSizeBytes ||
        Le32(&tail[skip + 8]) != record.uncompressedSizeBytes) {
        Fail(NameOf(record), "データ記述子が中央ディレクトリと合いません。");
    }
    return end + skip + 12;
}
}  // namespace teishutsu::readback
