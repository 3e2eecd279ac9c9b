#include "readback/submission_verify.h"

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

#include "base/work_threads.h"
#include "common/error.h"
#include "platform/file_handle.h"
#include "readback/data_chunks.h"
#include "readback/entry_check.h"
#include "readback/read_back_common.h"
#include "readback/zip_decryption.h"

namespace teishutsu {
namespace readback {
namespace {

class ArchiveReader {
  public:
    ArchiveReader(FileHandle& file, const Text& password, const DecodedBytesHandler& decoded)
        : file_(file), password_(password), decoded_(decoded), initialKeys_(password) {
        if (!file_.IsOpen()) Fail({}, "ファイルを開けません。");
        const auto info = file_.Stat();
        if (!info) Fail({}, "ファイルの大きさを読めません。");
        sizeBytes_ = info->sizeBytes;
    }

    // Entries decode independently, so a few threads read them at once;
    // the checks that relate one entry to the next, and the choice of which
    // failure to report (the first in entry order), come afterwards.
    std::vector<ReadBackEntry> ReadAll() {
        std::vector<ReadBackEntry> entries;
        ReadEach([&](std::size_t, const CentralRecord& record, std::string_view name) {
            entries.push_back({Text(name), record.method, (record.flags & kFlagEncrypted) != 0,
                               record.crc32, record.compressedSizeBytes,
                               record.uncompressedSizeBytes});
        });
        return entries;
    }

    // Every entry read and checked, then handed to `visit` in entry order
    // with its index and name; the first failure in entry order is raised
    // before any later entry is visited.
    template <typename Visit>
    void ReadEach(Visit&& visit) {
        records_ = ReadDirectory();
        const std::vector<Batch> batches = PlanBatches();
        ends_.assign(records_.size(), 0);
        errors_.assign(records_.size(), nullptr);
        std::atomic<std::size_t> next{0};
        ProgressTally unreportedBytes;
        const std::size_t threads = std::min(static_cast<std::size_t>(ThreadCountSetting(0)),
                                             batches.size() + alone_.size());
        const DecodedBytesHandler countBytes = [&](std::uint64_t bytes) {
            unreportedBytes.Add(bytes);
        };
        const DecodedBytesHandler noCount;
        const DecodedBytesHandler& decoded = !decoded_     ? noCount
                                             : threads > 1 ? countBytes
                                                           : decoded_;
        // The entries read alone go first, the largest first: together with
        // the ones of a size close to theirs.
        std::atomic<std::size_t> nextAlone{0};
        std::stable_sort(alone_.begin(), alone_.end(), [&](std::size_t a, std::size_t b) {
            return records_[a].compressedSizeBytes > records_[b].compressedSizeBytes;
        });
        const std::size_t lanes = std::clamp<std::size_t>(alone_.size(), 1, kAloneLanes);
        const std::uint64_t budgetBytes =
            alone_.empty() ? 0 : 2 * std::uint64_t{records_[alone_.front()].compressedSizeBytes};
        const auto work = [&] {
            Workspace space;
            if (lanes > 1) {
                ReadAloneTogether(nextAlone, lanes, budgetBytes, space, decoded);
            } else {
                for (std::size_t j = nextAlone++; j < alone_.size(); j = nextAlone++) {
                    ReadAlone(alone_[j], space, decoded);
                }
            }
            for (std::size_t b = next++; b < batches.size(); b = next++) {
                ReadBatch(batches[b], space, decoded);
            }
        };
        if (threads <= 1) {
            work();
        } else {
            const auto report = [&] {
                const std::uint64_t bytes = unreportedBytes.Take();
                if (bytes > 0 && decoded_) decoded_(bytes);
            };
            WorkThreads pool;
            for (std::size_t t = 0; t < threads; ++t) pool.Start(work);
            // The progress handler hears from this thread only, while the
            // threads work and once the last one is done (not a poll period
            // after it).
            pool.Wait(report);
            report();
        }

        std::uint64_t previousEnd = 0;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const CentralRecord& record = records_[i];
            if (record.localHeaderOffset < previousEnd)
                Fail(NameOf(record), "データが重なっています。");
            if (errors_[i]) std::rethrow_exception(errors_[i]);
            previousEnd = ends_[i];
        }
        if (previousEnd > directoryOffset_) Fail({}, "データが中央ディレクトリに重なっています。");
        for (std::size_t i = 0; i < records_.size(); ++i) {
            visit(i, records_[i], NameOf(records_[i]));
        }
    }

  private:
    std::string_view NameOf(const CentralRecord& record) const {
        return {reinterpret_cast<const char*>(directory_.data()) + record.nameAt, record.nameBytes};
    }

    // Where the stretch of entry `index` ends: at the next entry's local
    // header, or at the central directory after the last.
    std::uint64_t StretchEnd(std::size_t index) const {
        return index + 1 < records_.size() ? records_[index + 1].localHeaderOffset
                                           : directoryOffset_;
    }

    // Runs of consecutive entries whose stretches follow one another and
    // fit a window together; any other entry (a large one, or one out of
    // the usual order) is read alone and listed in alone_. Only how the
    // bytes are fetched depends on this, never what is checked.
    std::vector<Batch> PlanBatches() {
        std::vector<Batch> batches;
        for (std::size_t i = 0; i < records_.size();) {
            const std::uint64_t start = records_[i].localHeaderOffset;
            std::size_t end = i;
            while (end < records_.size() && StretchEnd(end) > records_[end].localHeaderOffset &&
                   StretchEnd(end) - start <= kWindowSpanBytes) {
                ++end;
            }
            // The window reaches a little past the last stretch, for a data
            // descriptor without its signature; and never past the file.
            const std::uint64_t windowEnd =
                end > i ? std::min(StretchEnd(end - 1) + kDescriptorReadBytes, sizeBytes_) : 0;
            if (windowEnd <= start) {
                alone_.push_back(i);
                ++i;
                continue;
            }
            batches.push_back({i, end - i, start, static_cast<std::size_t>(windowEnd - start)});
            i = end;
        }
        return batches;
    }

    // Entry `index` read by its own calls.
    void ReadAlone(std::size_t index, Workspace& space, const DecodedBytesHandler& decoded) {
        try {
            const Located located = Locate(records_[index], Window{});
            ends_[index] = Decode(records_[index], located, Window{}, space, decoded);
        } catch (...) {
            errors_[index] = std::current_exception();
        }
    }

    // The entries of `batch`: their local headers checked, the data of those
    // in the window decrypted there all together, then each decoded. A
    // failure is kept for its entry, to be raised in entry order.
    void ReadBatch(const Batch& batch, Workspace& space, const DecodedBytesHandler& decoded) {
        Window window;
        if (batch.windowBytes > 0) {
            const std::span<std::uint8_t> buffer = space.WindowBuffer();
            // A fault reading the whole stretch leaves each entry to its own
            // reads, which report it as they would have.
            if (file_.ReadExactAt(batch.windowOffset, buffer.data(), batch.windowBytes)) {
                window = {batch.windowOffset, batch.windowBytes, buffer.data()};
            }
        }
        space.located.assign(batch.count, {});
        space.deciphers.clear();
        space.deciphers.reserve(batch.count);  // the runs point into it
        space.runs.clear();
        for (std::size_t k = 0; k < batch.count; ++k) {
            const std::size_t i = batch.first + k;
            const CentralRecord& record = records_[i];
            try {
                Located& located = space.located[k];
                located = Locate(record, window);
                // Decrypted in place only where no other entry's reads can
                // reach: within the entry's own stretch.
                located.inWindow = window.Holds(located.dataOffset, record.compressedSizeBytes) &&
                                   located.dataOffset + record.compressedSizeBytes <= StretchEnd(i);
                if (located.inWindow && (record.flags & kFlagEncrypted) != 0) {
                    space.deciphers.push_back(initialKeys_);
                    space.runs.push_back({&space.deciphers.back(), window.At(located.dataOffset),
                                          record.compressedSizeBytes});
                }
            } catch (...) {
                errors_[i] = std::current_exception();
            }
        }
        DecryptTogether(space.runs);
        for (std::size_t k = 0; k < batch.count; ++k) {
            const std::size_t i = batch.first + k;
            if (errors_[i]) continue;
            try {
                const Located& located = space.located[k];
                ends_[i] = Decode(records_[i], located, located.inWindow ? window : Window{}, space,
                                  decoded);
            } catch (...) {
                errors_[i] = std::current_exception();
            }
        }
    }

    // Safe from several threads: reads at an offset, never moving the file's.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes, std::string_view name) {
        if (offset > sizeBytes_ || sizeBytes > sizeBytes_ - offset) {
            Fail(name, "ファイルが途中で切れています。");
        }
        if (file_.ReadExactAt(offset, buffer, sizeBytes)) return;
        const int error = errno;
        // A file that is shorter now than when the read-back began was cut
        // meanwhile; anything else is the disk's refusal to read it.
        const auto now = file_.Stat();
        if (now && now->sizeBytes < offset + sizeBytes)
            Fail(name, "ファイルが途中で切れています。");
        Text text = Sjis("作成した提出用ファイルを読み直して確かめられませんでした");
        if (!name.empty()) text += Sjis("（") + Text(name) + Sjis("）");
        throw Error(text + Sjis("：ファイルを読み込めません。") + SystemErrorText(error));
    }

    // The same, from the window where it holds the bytes.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes, std::string_view name,
                const Window& window) {
        if (window.Holds(offset, sizeBytes)) {
            if (sizeBytes > 0) std::memcpy(buffer, window.At(offset), sizeBytes);
            return;
        }
        ReadAt(offset, buffer, sizeBytes, name);
    }

    std::vector<CentralRecord> ReadDirectory() {
        if (sizeBytes_ < kEndRecordBytes) Fail({}, "ZIP 形式のファイルではありません。");
        // The end record is the last thing in the file, followed only by its
        // comment: a candidate counts only when its comment ends the file.
        const std::size_t tailBytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeBytes_, kEndRecordBytes + kMaxCommentBytes));
        std::vector<std::uint8_t> tail(tailBytes);
        const std::uint64_t tailOffset = sizeBytes_ - tailBytes;
        ReadAt(tailOffset, tail.data(), tail.size(), {});
        std::size_t end = tailBytes;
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
            const std::size_t variableBytes = nameBytes + Le16(p + 30) + Le16(p + 32);
            if (Le16(p + 34) != 0) Fail({}, "複数のディスクに分かれた形式です。");
            entry.localHeaderOffset = Le32(p + 42);
            if (directory.size() - at - kCentralRecordBytes < variableBytes) {
                Fail({}, "中央ディレクトリのレコードが壊れています。");
            }
            entry.nameAt = static_cast<std::uint32_t>(at + kCentralRecordBytes);
            entry.nameBytes = static_cast<std::uint16_t>(nameBytes);
            at += kCentralRecordBytes + variableBytes;
            records.push_back(entry);
        }
        if (at != directory.size()) Fail({}, "中央ディレクトリの大きさが合いません。");
        return records;
    }

    // Checks the entry's local header against its record, and that its data
    // can be what the record says (readable, within the file, with a
    // password when encrypted). Reads what it needs from `window` where it
    // can.
    Located Locate(const CentralRecord& record, const Window& window) {
        const std::string_view name = NameOf(record);
        std::array<std::uint8_t, kLocalHeaderBytes> local{};
        ReadAt(record.localHeaderOffset, local.data(), local.size(), name, window);
        if (Le32(local.data()) != kLocalHeaderSignature)
            Fail(name, "ローカルヘッダーがありません。");
        const std::size_t nameBytes = Le16(&local[26]);
        const std::size_t extraBytes = Le16(&local[28]);
        const std::uint64_t nameOffset =
            static_cast<std::uint64_t>(record.localHeaderOffset) + kLocalHeaderBytes;
        bool nameMatches = false;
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
        if (!localMatches && !(descriptor && localZero)) {
            Fail(name, "ローカルヘッダーの CRC または大きさが中央ディレクトリと合いません。");
        }
        if ((record.flags & kFlagsNotReadable) != 0) Fail(name, "読めない暗号化の形式です。");

        Located located;
        located.dataOffset = nameOffset + nameBytes + extraBytes;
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

    // Where an entry's data stands once its encryption header passed.
    struct OpenedData {
        std::uint64_t offset = 0;  // past the encryption header
        std::uint64_t sizeBytes = 0;
        std::uint8_t* inMemory = nullptr;     // decrypted in the window, or null
        std::optional<ZipDecipher> decipher;  // for the rest, when encrypted and not in memory
    };

    // Checks the password's check byte of an entry that Locate passed, and
    // its method. Reads from `window` where it can: it holds the entry's data
    // decrypted, or is empty.
    OpenedData OpenData(const CentralRecord& record, const Located& located, const Window& window) {
        const std::string_view name = NameOf(record);
        OpenedData data;
        data.offset = located.dataOffset;
        data.sizeBytes = record.compressedSizeBytes;
        data.inMemory =
            window.Holds(data.offset, data.sizeBytes) ? window.At(data.offset) : nullptr;
        if ((record.flags & kFlagEncrypted) != 0) {
            std::array<std::uint8_t, kEncryptionHeaderBytes> header{};
            if (data.inMemory != nullptr) {
                std::memcpy(header.data(), data.inMemory, header.size());
                data.inMemory += header.size();
            } else {
                data.decipher.emplace(initialKeys_);
                ReadAt(data.offset, header.data(), header.size(), name);
                data.decipher->Decrypt(header.data(), header.size());
            }
            // With a data descriptor the check byte is the high byte of the
            // time; otherwise that of the CRC (application note 6.1.6).
            const auto check = static_cast<std::uint8_t>((record.flags & kFlagDataDescriptor) != 0
                                                             ? record.dosTime >> 8
                                                             : record.crc32 >> 24);
            if (header[kEncryptionHeaderBytes - 1] != check) {
                Fail(name, "パスワードの確認バイトが合いません。");
            }
            data.offset += kEncryptionHeaderBytes;
            data.sizeBytes -= kEncryptionHeaderBytes;
        }
        if (record.method != kMethodStored && record.method != kMethodDeflated) {
            Fail(name, "知らない圧縮方式です。");
        }
        return data;
    }

    // Decrypts (unless done in the window), inflates and checks the data of
    // an entry that Locate passed, then its data descriptor if it has one;
    // returns the offset just past the descriptor (or the data).
    std::uint64_t Decode(const CentralRecord& record, const Located& located, const Window& window,
                         Workspace& space, const DecodedBytesHandler& decoded) {
        const std::string_view name = NameOf(record);
        OpenedData data = OpenData(record, located, window);
        if (data.inMemory != nullptr) {
            CheckWhole(record, name, {data.inMemory, static_cast<std::size_t>(data.sizeBytes)},
                       space, decoded);
        } else {
            DataCheck check(record, name, space, 0, decoded);
            const DataChunks::ReadAt read = [&](std::uint64_t at, std::uint8_t* buffer,
                                                std::size_t sizeBytes) {
                ReadAt(at, buffer, sizeBytes, name);
            };
            DataChunks chunks(read, data.offset, data.sizeBytes,
                              data.decipher ? &*data.decipher : nullptr);
            for (;;) {
                const std::span<std::uint8_t> chunk = chunks.Next();
                const bool last = chunks.AllHandedOut();
                check.Feed(chunk, last);
                if (last) break;
            }
        }
        return CheckDescriptor(record, data.offset + data.sizeBytes, window);
    }

    enum class Claim { kTaken, kLeftToOthers, kNoneLeft };

    // Takes the next entry read alone from `next` into `index`, unless the
    // thread's lanes hold some already (`anyLive`, `pendingBytes` left) and
    // it would take them past `budgetBytes`: it is left to another thread.
    Claim ClaimAlone(std::atomic<std::size_t>& next, bool anyLive, std::uint64_t pendingBytes,
                     std::uint64_t budgetBytes, std::size_t& index) const {
        std::size_t j = next.load();
        while (j < alone_.size()) {
            if (anyLive && pendingBytes + records_[alone_[j]].compressedSizeBytes > budgetBytes) {
                return Claim::kLeftToOthers;
            }
            if (next.compare_exchange_weak(j, j + 1)) {
                index = alone_[j];
                return Claim::kTaken;
            }
        }
        return Claim::kNoneLeft;
    }

    // Entries read alone, up to `lanes` of them by this thread at once, a
    // chunk of each in turn: their chunks are decrypted together, which
    // takes a fraction of the time of one after the other. Each thread
    // takes the next entry from `next` (the largest first) while what its
    // lanes have left stays within `budgetBytes`, and at least one: four
    // lanes holding twice the largest entry's bytes end about when that
    // entry alone would, and the other threads share the rest.
    void ReadAloneTogether(std::atomic<std::size_t>& next, std::size_t lanes,
                           std::uint64_t budgetBytes, Workspace& space,
                           const DecodedBytesHandler& decoded) {
        struct Lane {
            std::size_t index = 0;
            OpenedData data;
            std::optional<DataCheck> check;
            std::size_t chunkBytes = 0;
        };
        std::array<Lane, kAloneLanes> lane{};
        std::array<bool, kAloneLanes> live{};
        bool more = true;
        for (;;) {
            std::uint64_t pendingBytes = 0;
            bool anyLive = false;
            for (std::size_t l = 0; l < lanes; ++l) {
                if (live[l]) pendingBytes += lane[l].data.sizeBytes;
                anyLive = anyLive || live[l];
            }
            bool full = false;
            for (std::size_t l = 0; l < lanes && more && !full; ++l) {
                while (!live[l]) {
                    std::size_t i = 0;
                    const Claim claim = ClaimAlone(next, anyLive, pendingBytes, budgetBytes, i);
                    more = claim != Claim::kNoneLeft;
                    full = claim == Claim::kLeftToOthers;
                    if (claim != Claim::kTaken) break;
                    try {
                        const Located located = Locate(records_[i], Window{});
                        lane[l].index = i;
                        lane[l].data = OpenData(records_[i], located, Window{});
                        lane[l].check.emplace(records_[i], NameOf(records_[i]), space, l, decoded);
                        live[l] = true;
                        anyLive = true;
                        pendingBytes += lane[l].data.sizeBytes;
                    } catch (...) {
                        errors_[i] = std::current_exception();
                    }
                }
            }
            space.runs.clear();
            bool any = false;
            for (std::size_t l = 0; l < lanes; ++l) {
                if (!live[l]) continue;
                Lane& in = lane[l];
                in.chunkBytes = static_cast<std::size_t>(
                    std::min<std::uint64_t>(kChunkBytes, in.data.sizeBytes));
                try {
                    ReadAt(in.data.offset, space.Chunk(l).data(), in.chunkBytes,
                           NameOf(records_[in.index]));
                    if (in.data.decipher) {
                        space.runs.push_back(
                            {&*in.data.decipher, space.Chunk(l).data(), in.chunkBytes});
                    }
                    any = true;
                } catch (...) {
                    errors_[in.index] = std::current_exception();
                    live[l] = false;
                }
            }
            if (!any && !more) return;
            DecryptTogether(space.runs);
            for (std::size_t l = 0; l < lanes; ++l) {
                if (!live[l]) continue;
                Lane& in = lane[l];
                try {
                    in.data.offset += in.chunkBytes;
                    in.data.sizeBytes -= in.chunkBytes;
                    const bool last = in.data.sizeBytes == 0;
                    in.check->Feed({space.Chunk(l).data(), in.chunkBytes}, last);
                    if (last) {
                        ends_[in.index] =
                            CheckDescriptor(records_[in.index], in.data.offset, Window{});
                        live[l] = false;
                    }
                } catch (...) {
                    errors_[in.index] = std::current_exception();
                    live[l] = false;
                }
            }
        }
    }

    // Checks the data descriptor after an entry's data, which ends at `end`,
    // if the entry has one; returns the offset just past it (or `end`).
    std::uint64_t CheckDescriptor(const CentralRecord& record, std::uint64_t end,
                                  const Window& window) {
        if ((record.flags & kFlagDataDescriptor) == 0) return end;
        std::array<std::uint8_t, 16> tail{};
        const std::size_t available =
            static_cast<std::size_t>(std::min<std::uint64_t>(tail.size(), directoryOffset_ - end));
        ReadAt(end, tail.data(), available, NameOf(record), window);
        // The signature of the descriptor is optional (application note 4.3.9.3).
        const std::size_t skip =
            (available >= 16 && Le32(tail.data()) == kDataDescriptorSignature) ? 4 : 0;
        if (available < skip + 12 || Le32(&tail[skip]) != record.crc32 ||
            Le32(&tail[skip + 4]) != record.compressedSizeBytes ||
            Le32(&tail[skip + 8]) != record.uncompressedSizeBytes) {
            Fail(NameOf(record), "データ記述子が中央ディレクトリと合いません。");
        }
        return end + skip + 12;
    }

    FileHandle& file_;
    std::uint64_t sizeBytes_ = 0;
    std::uint32_t directoryOffset_ = 0;
    std::vector<std::uint8_t> directory_;  // the central directory, read once
    std::vector<CentralRecord> records_;
    std::vector<std::size_t> alone_;  // the entries read through no window
    // Per entry, written by the one thread that reads its batch.
    std::vector<std::uint64_t> ends_;
    std::vector<std::exception_ptr> errors_;
    const Text& password_;
    const DecodedBytesHandler& decoded_;
    const ZipDecipher initialKeys_;  // the keys set up from the password, for every entry
};

}  // namespace
}  // namespace readback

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
    rows_.push_back({names_.Add(storedName), crc32, uncompressedSizeBytes});
}

void VerifyArchive(FileHandle& archive, const Text& password,
                   const std::vector<ExpectedEntry>& expected, const DecodedBytesHandler& decoded) {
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
            count = i + 1;
            if (mismatch || i >= expected.size()) return;
            const std::string_view wanted = expected.StoredName(i);
            if (name != wanted) {
                mismatch = Mismatch{Text(wanted), "項目の名前または順序が違います。"};
            } else if (entry.crc32 != expected.Crc32(i) ||
                       entry.uncompressedSizeBytes != expected.UncompressedSizeBytes(i)) {
                mismatch = Mismatch{Text(name), "CRC-32 または大きさが書き込んだ値と違います。"};
            } else if (!password.empty() && (entry.flags & readback::kFlagEncrypted) == 0) {
                mismatch = Mismatch{Text(name), "暗号化されていません。"};
            }
        });
    if (count != expected.size()) readback::Fail({}, "項目の数が書き込んだ数と違います。");
    if (mismatch) readback::Fail(mismatch->storedName, mismatch->utf8What);
}

}  // namespace teishutsu
