// Where the archive writer puts an archive's bytes: an image in a paged
// buffer, copied into the archive file when it is complete (a reopened
// archive, whose old entries are read from that file meanwhile), or the
// archive file itself (a new one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_handle.h"
#include "zip/paged_buffer.h"

namespace teishutsu::zip {

// A byte stream written front to back, with a look back for headers.
// Errors are raised as Error.
class ArchiveOutput {
  public:
    virtual ~ArchiveOutput() = default;
    // Writes at the current position, overwriting and then extending.
    virtual void Write(const std::uint8_t* data, std::size_t sizeBytes) = 0;
    // Moves the position; it may not pass the end.
    virtual void Seek(std::uint64_t position) = 0;
    // Cuts the output to `sizeBytes` (no longer than it is); the position
    // moves back to the end when it lay beyond it.
    virtual void Truncate(std::uint64_t sizeBytes) = 0;
    virtual std::uint64_t SizeBytes() const = 0;
};

class PagedOutput final : public ArchiveOutput {
  public:
    explicit PagedOutput(PagedBuffer& image) : image_(image) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        image_.Write(data, sizeBytes);
    }
    void Seek(std::uint64_t position) override { image_.Seek(position); }
    void Truncate(std::uint64_t sizeBytes) override { image_.Truncate(sizeBytes); }
    std::uint64_t SizeBytes() const override { return image_.SizeBytes(); }

  private:
    PagedBuffer& image_;
};

// The archive file from offset 0, written through a buffer of 256 KiB, so
// that the many small writes of the encoder become few large ones, each at
// its offset (the file's own position is never used). A local header
// completed while its entry is still in the buffer is completed there, and
// an entry cut back to be stored is cut there: neither costs a call. A
// failed write raises "Invalid Stream", a line break and the system's reason.
// Every few MiB written the disk is told to start writing them (without
// waiting), so that the sync before the end record, which the archive
// cannot be handed over without, finds most of the file written already.
class FileOutput final : public ArchiveOutput {
  public:
    explicit FileOutput(FileHandle& file);
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override;
    void Seek(std::uint64_t position) override;
    void Truncate(std::uint64_t sizeBytes) override;
    std::uint64_t SizeBytes() const override { return sizeBytes_; }
    // Writes what the buffer holds.
    void Flush();

  private:
    [[noreturn]] static void Fail();

    FileHandle& file_;
    std::vector<std::uint8_t> buffer_;  // bytes from `bufferStart_` on, not yet written
    std::uint64_t bufferStart_ = 0;     // never beyond `fileSizeBytes_`
    std::uint64_t fileSizeBytes_ = 0;   // what the file holds already
    std::uint64_t position_ = 0;
    std::uint64_t sizeBytes_ = 0;
    std::uint64_t writtenOutTo_ = 0;  // the disk was told to write the file up to here
};

}  // namespace teishutsu::zip
