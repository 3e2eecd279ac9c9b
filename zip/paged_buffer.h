// A growable byte stream of any size in a fixed amount of memory: pages of
// 4096 bytes, at most 25 of them (100 KiB) in memory. When another page is
// needed the least recently used one goes to a swap file and is read back
// when it is touched again. The archive writer builds archive images in it,
// so that memory stays flat whatever the size of the answer files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "deflate/byte_stream.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace teishutsu {

class PagedBuffer final : public ByteSink, public ByteSource {
  public:
    static constexpr std::size_t kPageSizeBytes = 4096;
    static constexpr std::size_t kMaxResidentPages = 25;

    // The swap file is made on first need in `swapFolder` (kit path) with the
    // system's unique temporary naming and the prefix "VMS"; it never outlives
    // the buffer (an empty folder means the system's temporary folder). Failures raise Errors "VMS:
    // Cannot open swap file <path>", "VMS: Failed to seek in swap file <path>", "VMS: Failed to
    // read <n> bytes from swap file <path>" and "VMS: Failed to write <n> bytes to swap file
    // <path>".
    explicit PagedBuffer(Text swapFolder);

    // Writes at the current position, overwriting and then extending.
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override;
    // Reads from the current position; 0 at the end.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override;

    // Moves the position; it may not pass the end.
    void Seek(std::uint64_t position);
    // Cuts the stream to `sizeBytes` (no longer than it is); the position
    // moves back to the end when it lay beyond it.
    void Truncate(std::uint64_t sizeBytes);

    std::uint64_t Position() const { return position_; }
    std::uint64_t SizeBytes() const { return sizeBytes_; }
    // Whether a swap file was needed, and the name it was made under.
    bool HasSwapFile() const { return swap_.IsOpen(); }
    const Text& SwapFilePath() const { return swapPath_; }

  private:
    struct Frame {
        std::uint64_t page = 0;
        std::uint64_t lastUse = 0;
        bool dirty = false;
    };

    std::uint8_t* PageData(std::uint64_t page, bool forWriting);
    std::size_t TakeFrame();
    void Evict(std::size_t frame);
    void Load(std::size_t frame, std::uint64_t page);
    void OpenSwap();
    void SeekSwap(std::uint64_t page);

    Text swapFolder_;
    Text swapPath_;
    FileHandle swap_;
    std::uint64_t sizeBytes_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t useCounter_ = 0;
    std::vector<Frame> frames_;
    std::vector<std::uint8_t> frameBytes_;
    // Per page: the frame holding it (-1 when it is not in memory) and
    // whether the swap file holds a copy.
    std::vector<std::int8_t> frameOfPage_;
    std::vector<bool> pageInSwap_;
};

}  // namespace teishutsu
