#include "package/text_arena.h"

#include <algorithm>
#include <stdexcept>

namespace teishutsu {

TextArena::Ref TextArena::Add(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > UINT32_MAX) throw std::length_error("text arena: text too long");
    // A text is never split: with 65,530 bytes used, a 10-byte text opens a new block and the last
    // 6 bytes stay unused.
    if (blocks_.empty() || lastBlockUsedBytes_ + text.size() > lastBlockCapacityBytes_) {
        // The new block's index is the current count, so 65,535 is the last that fits 16 bits.
        if (blocks_.size() > 0xFFFF) throw std::length_error("text arena full");
        // A text longer than a block gets a block of its own size.
        lastBlockCapacityBytes_ = std::max(kBlockBytes, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(lastBlockCapacityBytes_));
        lastBlockUsedBytes_ = 0;
    }
    // A block of its own size holds one text at offset 0, so every offset
    // fits the low 16 bits.
    const Ref ref{static_cast<std::uint32_t>(((blocks_.size() - 1) << 16) | lastBlockUsedBytes_),
                  static_cast<std::uint32_t>(text.size())};
    std::copy(text.begin(), text.end(), blocks_.back().get() + lastBlockUsedBytes_);
    lastBlockUsedBytes_ += text.size();
    return ref;
}

void TextArena::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    lastBlockUsedBytes_ = 0;
    lastBlockCapacityBytes_ = 0;
}

}  // namespace teishutsu
