// Many short texts kept end to end in large blocks: a few bytes of
// bookkeeping for each instead of a string object and an allocation of its
// own. Blocks never move, so the arena grows without copying what it holds
// and without the moment of double size that a growing vector has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teishutsu {

class TextArena {
  public:
    // Where a text lies: its block in the high 16 bits of `start`, its
    // offset there in the low ones. The empty text needs no block.
    struct Ref {
        std::uint32_t start = 0;
        std::uint32_t sizeBytes = 0;
    };

    // Raises std::length_error beyond 65,536 blocks (4 GiB).
    Ref Add(std::string_view text);
    std::string_view View(Ref ref) const {
        if (ref.sizeBytes == 0) return {};
        return {blocks_[ref.start >> 16].get() + (ref.start & 0xFFFFU), ref.sizeBytes};
    }
    void Clear();

  private:
    static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t lastBlockUsedBytes_ = 0;
    std::size_t lastBlockCapacityBytes_ = 0;
};

}  // namespace teishutsu

namespace teishutsu {

// Paths kept as their folder, held once for every path in it, and the rest:
// the files of one folder share all but their own names.
class FolderPathArena {
  public:
    struct Ref {
        std::uint32_t folder = 0;  // 0: no folder part
        TextArena::Ref leaf;
    };

    // The folder part runs to the last `separator`, which it includes.
    Ref Add(std::string_view path, char separator);
    std::string Path(Ref ref) const;
    // The same into `path`, whose storage is reused.
    void AssignPath(Ref ref, std::string& path) const;
    std::string_view Leaf(Ref ref) const { return texts_.View(ref.leaf); }
    void Clear();

  private:
    TextArena texts_;
    std::vector<TextArena::Ref> folders_;
    std::unordered_map<std::string_view, std::uint32_t> folderNumbers_;
};

}  // namespace teishutsu
