// Which thread reads which entries, and how: runs of small entries that
// share one read and one decryption (batches), large ones read alone, up to
// a few of them by one thread in lanes whose chunks are decrypted together.
// Only how the bytes are fetched depends on this, never what is checked
// (archive_reader_records.cpp).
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

// Grows each batch greedily from entry `i` until the next stretch would end more than
// kWindowSpanBytes after the batch's start. It needs records_ and directoryOffset_ already set,
// since StretchEnd uses both.
std::vector<Batch> ArchiveReader::PlanBatches() {
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < records_.size();) {
        const std::uint64_t start = records_[i].localHeaderOffset;
        std::size_t end = i;
        // The first test admits only stretches that run forward, which also keeps the unsigned
        // subtraction in the second from wrapping.
        while (end < records_.size() && StretchEnd(end) > records_[end].localHeaderOffset &&
               StretchEnd(end) - start <= kWindowSpanBytes) {
            ++end;
        }
        // The window reaches a little past the last stretch, for a data
        // descriptor without its signature; and never past the file.
        const std::uint64_t windowEnd =
            end > i ? std::min(StretchEnd(end - 1) + kDescriptorReadBytes, sizeBytes_) : 0;
        // Nothing fitted (`windowEnd` is 0), or the file ends at or before the start of the run.
        // Only entry `i` goes to alone_; planning starts afresh at the one after it.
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

// The empty window sends the reads to the file. A failure is stored instead of thrown because this
// may run on a pool thread; ReadEach rethrows it once all the work is done.
void ArchiveReader::ReadAlone(std::size_t index, Workspace& space,
                              const DecodedBytesHandler& decoded) {
    try {
        const Located located = Locate(records_[index], Window{});
        ends_[index] = Decode(records_[index], located, Window{}, space, decoded);
    } catch (...) {
        errors_[index] = std::current_exception();
    }
}

// Works in two passes around one decryption. Every local header is located before DecryptTogether
// changes the window, so the header checks see the bytes as they are in the file.
void ArchiveReader::ReadBatch(const Batch& batch, Workspace& space,
                              const DecodedBytesHandler& decoded) {
    Window window;
    if (batch.windowBytes > 0) {
        const std::span<std::uint8_t> buffer = space.WindowBuffer();
        // A fault reading the whole stretch leaves each entry to its own
        // reads, which report it as they would have.
        if (file_.ReadExactAt(batch.windowOffset, buffer.data(), batch.windowBytes)) {
            window = {batch.windowOffset, batch.windowBytes, buffer.data()};
        }
    }
    // The workspace serves one batch after another, so the results of the last one are cleared
    // here.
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
                // Each entry starts from its own copy of the keys, because decrypting advances
                // them. The run covers the encryption header too, as compressedSizeBytes counts
                // it; OpenData then finds the check byte already decrypted.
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
        // An entry that failed in the first pass keeps that error and is not decoded.
        if (errors_[i]) continue;
        try {
            const Located& located = space.located[k];
            // OpenData takes whatever a window holds as already decrypted. An entry not marked
            // inWindow was left out of the runs, so it must get an empty window and read its bytes
            // from the file.
            ends_[i] =
                Decode(records_[i], located, located.inWindow ? window : Window{}, space, decoded);
        } catch (...) {
            errors_[i] = std::current_exception();
        }
    }
}

// With sizes 100, 60 and 40 the total is 200. One thread gets a share of 200, which is also the
// upper limit; two threads get 100 each; four would get 50, raised to 100, the largest entry.
std::uint64_t ArchiveReader::AloneBudgetBytes(std::size_t threads) const {
    if (alone_.empty()) return 0;
    std::uint64_t largest = 0;
    std::uint64_t total = 0;
    for (const std::size_t index : alone_) {
        largest = std::max<std::uint64_t>(largest, records_[index].compressedSizeBytes);
        total += records_[index].compressedSizeBytes;
    }
    const std::uint64_t ways = std::max<std::size_t>(threads, 1);
    // Rounds up, so that the shares together cover the total.
    const std::uint64_t share = (total + ways - 1) / ways;
    return std::clamp(share, largest, 2 * largest);
}

// Looks at the entry's size before advancing `next`, which a plain increment could not do: an
// entry left to others must stay unclaimed. With 150 bytes pending and a budget of 200, an entry
// of 50 is taken and one of 60 is left.
ArchiveReader::Claim ArchiveReader::ClaimAlone(std::atomic<std::size_t>& next, bool anyLive,
                                               std::uint64_t pendingBytes,
                                               std::uint64_t budgetBytes,
                                               std::size_t& index) const {
    std::size_t j = next.load();
    while (j < alone_.size()) {
        if (anyLive && pendingBytes + records_[alone_[j]].compressedSizeBytes > budgetBytes) {
            return Claim::kLeftToOthers;
        }
        // On failure, `j` receives the current value of `next`, so the loop weighs the size of
        // whichever entry is next by then.
        if (next.compare_exchange_weak(j, j + 1)) {
            index = alone_[j];
            return Claim::kTaken;
        }
    }
    return Claim::kNoneLeft;
}

// Each round fills free lanes, reads one chunk per live lane, decrypts those chunks together and
// feeds them to their checks. `lanes` must not exceed kAloneLanes, the size of the arrays here;
// ReadEach clamps it to that.
void ArchiveReader::ReadAloneTogether(std::atomic<std::size_t>& next, std::size_t lanes,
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
        // Counted anew each round: as chunks are consumed the lanes have less left, which makes
        // room in the budget for another entry.
        std::uint64_t pendingBytes = 0;
        bool anyLive = false;
        for (std::size_t l = 0; l < lanes; ++l) {
            if (live[l]) pendingBytes += lane[l].data.sizeBytes;
            anyLive = anyLive || live[l];
        }
        // `full` lasts for this round only, while `more` stays false once the list has run out.
        bool full = false;
        for (std::size_t l = 0; l < lanes && more && !full; ++l) {
            // An entry that fails to open leaves the lane free, so the same lane tries the next
            // one.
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
                    // Set only after the check is built: a throw in any step above records the
                    // error and leaves the lane unused.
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
            // An entry with no data left gets a chunk of 0 bytes and still reaches Feed, with
            // `last` true.
            in.chunkBytes =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, in.data.sizeBytes));
            try {
                ReadAt(in.data.offset, space.Chunk(l).data(), in.chunkBytes,
                       NameOf(records_[in.index]));
                // The decipher stays in the lane from round to round, since each chunk continues
                // from the keys the previous one left.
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
        // Without a chunk read there is no live lane. If entries may remain, as when every read of
        // this round failed, the loop goes on to claim them.
        if (!any && !more) return;
        DecryptTogether(space.runs);
        for (std::size_t l = 0; l < lanes; ++l) {
            if (!live[l]) continue;
            Lane& in = lane[l];
            try {
                // Advanced before Feed, so that after the last chunk the offset is the end of the
                // data, where CheckDescriptor begins.
                in.data.offset += in.chunkBytes;
                in.data.sizeBytes -= in.chunkBytes;
                const bool last = in.data.sizeBytes == 0;
                in.check->Feed({space.Chunk(l).data(), in.chunkBytes}, last);
                if (last) {
                    ends_[in.index] = CheckDescriptor(records_[in.index], in.data.offset, Window{});
                    live[l] = false;
                }
            } catch (...) {
                // Frees the lane at once; the rest of the failed entry is not read, and the other
                // lanes carry on.
                errors_[in.index] = std::current_exception();
                live[l] = false;
            }
        }
    }
}
}  // namespace teishutsu::readback
