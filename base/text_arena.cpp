/*
 * Appends texts to blocks that stay put, and builds a store of paths on top: a folder number and a
 * leaf text. Only the last block takes new text, so the two counters describe that block alone.
 * The keys of the folder map are views into these same blocks, so Clear empties the map before the
 * texts go.
 */
#include "base/text_arena.h"

#include <algorithm>
#include <stdexcept>

namespace teishutsu {

TextArena::Ref TextArena::Add(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > UINT32_MAX) throw std::length_error("text arena: text too long");
    // With 65,530 bytes used, a text of 10 would end at 65,540, past 65,536, and opens a new
    // block; the 6 bytes left stay unused.
    if (blocks_.empty() || lastBlockUsedBytes_ + text.size() > lastBlockCapacityBytes_) {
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

namespace teishutsu {

FolderPathArena::Ref FolderPathArena::Add(std::string_view path, char separator) {
    const std::size_t cut = path.rfind(separator);
    if (cut == std::string_view::npos) return {0, texts_.Add(path)};
    const std::string_view folder = path.substr(0, cut + 1);
    auto known = folderNumbers_.find(folder);
    if (known == folderNumbers_.end()) {
        // Keeps number 0 for paths without a separator, so the first real folder gets 1.
        if (folders_.empty()) folders_.emplace_back();  // number 0, the empty folder
        const TextArena::Ref stored = texts_.Add(folder);
        folders_.push_back(stored);
        // The key is the arena's copy: a view of `folder` would dangle once the caller's path is
        // gone.
        known = folderNumbers_
                    .emplace(texts_.View(stored), static_cast<std::uint32_t>(folders_.size() - 1))
                    .first;
    }
    return {known->second, texts_.Add(path.substr(cut + 1))};
}

std::string FolderPathArena::Path(Ref ref) const {
    std::string path;
    AssignPath(ref, path);
    return path;
}

void FolderPathArena::AssignPath(Ref ref, std::string& path) const {
    path.clear();
    if (ref.folder != 0) path = texts_.View(folders_[ref.folder]);
    path += texts_.View(ref.leaf);
}

void FolderPathArena::Clear() {
    folderNumbers_ = {};
    folders_ = {};
    texts_.Clear();
}

}  // namespace teishutsu
