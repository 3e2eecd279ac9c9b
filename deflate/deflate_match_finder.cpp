/*
 * Keeps the byte buffer and the position numbering that the hash chains rely on. Restart and Slide
 * advance the position base and rebase it before 32 bits run out. Neither clears the padding at
 * the new end, so Fill must follow before the next search.
 */
#include "deflate/deflate_match_finder.h"

#include <algorithm>
#include <new>

namespace teishutsu::deflate {

std::uint32_t* MatchFinder::AllocateHeads() {
    void* const heads = std::calloc(kHeads3 + kHeads4, sizeof(std::uint32_t));
    if (heads == nullptr) throw std::bad_alloc();
    return static_cast<std::uint32_t*>(heads);
}

std::size_t MatchFinder::Fill(ByteSource& source) {
    const std::uint32_t startIndex = endIndex_;
    while (endIndex_ < kCapacityBytes) {
        const std::size_t got = source.Read(window_.data() + endIndex_, kCapacityBytes - endIndex_);
        if (got == 0) break;
        assert(got <= kCapacityBytes - endIndex_);
        endIndex_ += static_cast<std::uint32_t>(got);
    }
    // Fits even when the buffer is full, as window_ has 16 bytes beyond kCapacityBytes.
    std::memset(window_.data() + endIndex_, 0, 16);
    return endIndex_ - startIndex;
}

void MatchFinder::Restart() {
    // The last old position ends up kWindowBytes + 2 behind the new first one.
    positionBase_ += endIndex_ + kWindowBytes + 1;
    endIndex_ = 0;
    windowOffset_ = 0;
    RebaseIfNeeded();
}

void MatchFinder::Slide() {
    assert(endIndex_ >= kSlideBytes);
    // A full buffer moves over 32 KiB, so the ranges overlap.
    std::memmove(window_.data(), window_.data() + kSlideBytes, endIndex_ - kSlideBytes);
    endIndex_ -= kSlideBytes;
    windowOffset_ += kSlideBytes;
    // Index 40000 becomes 7232 as the base gains 32768, so stored heads stay correct.
    positionBase_ += kSlideBytes;
    RebaseIfNeeded();
}

void MatchFinder::RebaseIfNeeded() {
    if (positionBase_ > kRebaseAbove) {
        // Heads older than the window are out of reach either way; the
        // rebase keeps the rest at their distances and clears those.
        const std::uint32_t shift = positionBase_ - kFirstPosition;
        for (std::size_t slot = 0; slot < kHeads3 + kHeads4; ++slot) {
            std::uint32_t& head = heads_[slot];
            // Without the test, an older head would wrap to a huge position.
            head = head > shift ? head - shift : 0;
        }
        positionBase_ = kFirstPosition;
    }
}

}  // namespace teishutsu::deflate
