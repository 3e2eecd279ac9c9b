/*
 * Serves a seekable byte stream from a few page frames. Write and Read cut a request at page
 * borders and reach each page through PageData, which has TakeFrame find a frame and Load fill it
 * when the page is not in memory. `frameOfPage_` and `Frame::page` point at each other and must
 * change together; a frame whose page is UINT64_MAX is free. A pointer from PageData holds only
 * until the next call, which may move or reuse the frames.
 */
#include "zip/paged_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "common/error.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

constexpr std::int8_t kNotResident = -1;

static_assert(PagedBuffer::kMaxResidentPages <= 127, "frame numbers are kept in an int8_t");

Text ByteCountText(std::size_t count) {
    return std::to_string(count);
}

}  // namespace

PagedBuffer::PagedBuffer(Text swapFolder) : swapFolder_(std::move(swapFolder)) {
    if (swapFolder_.empty()) swapFolder_ = SystemTempFolder();
}

void PagedBuffer::Write(const std::uint8_t* data, std::size_t sizeBytes) {
    while (sizeBytes > 0) {
        const std::uint64_t page = position_ / kPageSizeBytes;
        const auto offset = static_cast<std::size_t>(position_ % kPageSizeBytes);
        // At position 4000, 300 bytes become 96 at the end of page 0 and 204 at the start of page
        // 1.
        const std::size_t piece = std::min(sizeBytes, kPageSizeBytes - offset);
        std::memcpy(PageData(page, true) + offset, data, piece);
        data += piece;
        sizeBytes -= piece;
        position_ += piece;
        // Updated piece by piece, so that an error on a later page leaves the size matching what
        // was written.
        sizeBytes_ = std::max(sizeBytes_, position_);
    }
}

std::size_t PagedBuffer::Read(std::uint8_t* buffer, std::size_t capacityBytes) {
    // Cannot wrap: Write, Seek and Truncate all keep `position_` within `sizeBytes_`.
    const std::uint64_t available = sizeBytes_ - position_;
    auto remaining = static_cast<std::size_t>(std::min<std::uint64_t>(capacityBytes, available));
    const std::size_t total = remaining;
    while (remaining > 0) {
        const std::uint64_t page = position_ / kPageSizeBytes;
        const auto offset = static_cast<std::size_t>(position_ % kPageSizeBytes);
        const std::size_t piece = std::min(remaining, kPageSizeBytes - offset);
        std::memcpy(buffer, PageData(page, false) + offset, piece);
        buffer += piece;
        remaining -= piece;
        position_ += piece;
    }
    return total;
}

void PagedBuffer::Seek(std::uint64_t position) {
    position_ = std::min(position, sizeBytes_);
}

void PagedBuffer::Truncate(std::uint64_t sizeBytes) {
    if (sizeBytes >= sizeBytes_) return;
    sizeBytes_ = sizeBytes;
    position_ = std::min(position_, sizeBytes_);
    // Rounds up: 5000 bytes keep two pages, 4096 keep one and 0 keeps none. Bytes after the cut in
    // the last page stay, but lie beyond the size and are overwritten before they can be read.
    const std::uint64_t pagesKept = (sizeBytes_ + kPageSizeBytes - 1) / kPageSizeBytes;
    for (std::uint64_t page = pagesKept; page < frameOfPage_.size(); ++page) {
        const std::int8_t frame = frameOfPage_[page];
        if (frame != kNotResident) {
            // A free frame: the oldest possible use, and no page to write back.
            frames_[static_cast<std::size_t>(frame)] = Frame{UINT64_MAX, 0, false};
        }
    }
    frameOfPage_.resize(pagesKept);
    // Forgetting the swap copies matters when the stream grows again: a page cut off here then
    // starts as zeros and not with its old contents.
    pageInSwap_.resize(pagesKept);
}

std::uint8_t* PagedBuffer::PageData(std::uint64_t page, bool forWriting) {
    if (page >= frameOfPage_.size()) {
        frameOfPage_.resize(page + 1, kNotResident);
        pageInSwap_.resize(page + 1, false);
    }
    std::int8_t frame = frameOfPage_[page];
    if (frame == kNotResident) {
        const std::size_t taken = TakeFrame();
        Load(taken, page);
        frame = static_cast<std::int8_t>(taken);
    }
    Frame& slot = frames_[static_cast<std::size_t>(frame)];
    slot.lastUse = ++useCounter_;
    // A read must not clear the mark, or changes made earlier would be lost at eviction.
    slot.dirty = slot.dirty || forWriting;
    return frameBytes_.data() + static_cast<std::size_t>(frame) * kPageSizeBytes;
}

std::size_t PagedBuffer::TakeFrame() {
    // A frame freed by Truncate is reused before memory grows.
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (frames_[i].page == UINT64_MAX) return i;
    }
    if (frames_.size() < kMaxResidentPages) {
        frames_.push_back(Frame{UINT64_MAX, 0, false});
        frameBytes_.resize(frames_.size() * kPageSizeBytes);
        return frames_.size() - 1;
    }
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        // With last uses 7, 3 and 9, frame 1 is evicted.
        if (frames_[i].lastUse < frames_[oldest].lastUse) oldest = i;
    }
    Evict(oldest);
    return oldest;
}

void PagedBuffer::Evict(std::size_t frame) {
    Frame& slot = frames_[frame];
    // A clean page can be dropped: either the swap file holds the same bytes, or it was never
    // written to and Load makes its zeros again.
    if (slot.dirty) {
        OpenSwap();
        SeekSwap(slot.page);
        // The whole page is written even when the stream ends inside it, since Load reads whole
        // pages. A failure raises before the tables change, so the page stays in memory and dirty.
        if (!swap_.WriteAll(frameBytes_.data() + frame * kPageSizeBytes, kPageSizeBytes)) {
            throw Error("VMS: Failed to write " + ByteCountText(kPageSizeBytes) +
                        " bytes to swap file " + swapPath_);
        }
        pageInSwap_[slot.page] = true;
    }
    frameOfPage_[slot.page] = kNotResident;
    slot = Frame{UINT64_MAX, 0, false};
}

void PagedBuffer::Load(std::size_t frame, std::uint64_t page) {
    std::uint8_t* bytes = frameBytes_.data() + frame * kPageSizeBytes;
    if (pageInSwap_[page]) {
        SeekSwap(page);
        std::size_t done = 0;
        while (done < kPageSizeBytes) {
            const auto count = swap_.Read(bytes + done, kPageSizeBytes - done);
            // A short read is continued, but no bytes at all means the page cannot be completed.
            if (!count || *count == 0) {
                throw Error("VMS: Failed to read " + ByteCountText(kPageSizeBytes) +
                            " bytes from swap file " + swapPath_);
            }
            done += *count;
        }
    } else {
        std::memset(bytes, 0, kPageSizeBytes);
    }
    // Entered only once the bytes are there, so a failed read leaves the frame free and the page
    // not resident.
    frames_[frame] = Frame{page, 0, false};
    frameOfPage_[page] = static_cast<std::int8_t>(frame);
}

void PagedBuffer::OpenSwap() {
    // Reached only from evicting a dirty page, so a stream of up to 102,400 bytes makes no file.
    // Load needs no such call, as a page marked as swapped implies an open file.
    if (swap_.IsOpen()) return;
    swap_ = FileHandle::CreateTemporary(swapFolder_, "VMS", swapPath_);
    if (!swap_.IsOpen()) throw Error("VMS: Cannot open swap file " + swapPath_);
}

void PagedBuffer::SeekSwap(std::uint64_t page) {
    if (!swap_.Seek(page * kPageSizeBytes)) {
        throw Error("VMS: Failed to seek in swap file " + swapPath_);
    }
}

}  // namespace teishutsu
