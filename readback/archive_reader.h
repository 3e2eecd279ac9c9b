// The read-back check's reader: the archive's central directory and each
// entry's local header read and checked against each other, every entry's
// data decrypted, decoded and checked, by a few threads at once. Its
// members are defined by job: archive_reader_records.cpp reads and checks
// the records, archive_reader_lanes.cpp decides which thread reads which
// entries, and how. For submission_verify.cpp alone.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "base/work_threads.h"
#include "platform/file_handle.h"
#include "platform/processors.h"
#include "platform/text.h"
#include "readback/entry_check.h"
#include "readback/read_back_common.h"
#include "readback/submission_verify.h"
#include "readback/zip_decryption.h"

namespace teishutsu::readback {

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
        const std::size_t threads =
            std::min(static_cast<std::size_t>(ThreadCountSetting(0, UsableProcessorCount())),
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
        const std::uint64_t budgetBytes = AloneBudgetBytes(threads);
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
    std::vector<Batch> PlanBatches();

    // Entry `index` read by its own calls.
    void ReadAlone(std::size_t index, Workspace& space, const DecodedBytesHandler& decoded);

    // The entries of `batch`: their local headers checked, the data of those
    // in the window decrypted there all together, then each decoded. A
    // failure is kept for its entry, to be raised in entry order.
    void ReadBatch(const Batch& batch, Workspace& space, const DecodedBytesHandler& decoded);

    // Safe from several threads: reads at an offset, never moving the file's.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes, std::string_view name);

    // The same, from the window where it holds the bytes.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t sizeBytes, std::string_view name,
                const Window& window);

    std::vector<CentralRecord> ReadDirectory();

    // Checks the entry's local header against its record, and that its data
    // can be what the record says (readable, within the file, with a
    // password when encrypted). Reads what it needs from `window` where it
    // can.
    Located Locate(const CentralRecord& record, const Window& window);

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
    OpenedData OpenData(const CentralRecord& record, const Located& located, const Window& window);

    // Decrypts (unless done in the window), inflates and checks the data of
    // an entry that Locate passed, then its data descriptor if it has one;
    // returns the offset just past the descriptor (or the data).
    std::uint64_t Decode(const CentralRecord& record, const Located& located, const Window& window,
                         Workspace& space, const DecodedBytesHandler& decoded);

    // What the lanes of one thread may hold of the entries read alone: twice
    // the largest (four lanes decrypting together end about when that entry
    // alone would), but no more than a fair share of them all for each of
    // `threads`, nor less than the largest: two large entries on two threads
    // are one each, not two lanes of one thread while the other has none.
    std::uint64_t AloneBudgetBytes(std::size_t threads) const;

    enum class Claim { kTaken, kLeftToOthers, kNoneLeft };

    // Takes the next entry read alone from `next` into `index`, unless the
    // thread's lanes hold some already (`anyLive`, `pendingBytes` left) and
    // it would take them past `budgetBytes`: it is left to another thread.
    Claim ClaimAlone(std::atomic<std::size_t>& next, bool anyLive, std::uint64_t pendingBytes,
                     std::uint64_t budgetBytes, std::size_t& index) const;

    // Entries read alone, up to `lanes` of them by this thread at once, a
    // chunk of each in turn: their chunks are decrypted together, which
    // takes a fraction of the time of one after the other. Each thread
    // takes the next entry from `next` (the largest first) while what its
    // lanes have left stays within `budgetBytes`, and at least one: four
    // lanes holding twice the largest entry's bytes end about when that
    // entry alone would, and the other threads share the rest.
    void ReadAloneTogether(std::atomic<std::size_t>& next, std::size_t lanes,
                           std::uint64_t budgetBytes, Workspace& space,
                           const DecodedBytesHandler& decoded);

    // Checks the data descriptor after an entry's data, which ends at `end`,
    // if the entry has one; returns the offset just past it (or `end`).
    std::uint64_t CheckDescriptor(const CentralRecord& record, std::uint64_t end,
                                  const Window& window);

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

}  // namespace teishutsu::readback
