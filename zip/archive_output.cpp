/*
 * Gathers small writes to an archive file into blocks of up to 256 KiB, while earlier bytes can
 * still be overwritten or cut off. The buffer holds the bytes that belong at bufferStart_ onwards,
 * and position_ is where the next write lands. Write patches the buffer, appends to it or goes
 * straight to the file, and flushes when the file must catch up first. Bytes can stay in memory
 * until Flush runs.
 */
#include "zip/archive_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "platform/file_system.h"

namespace teishutsu::zip {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;
constexpr std::uint64_t kWriteOutStepBytes = std::uint64_t{2} << 20;

}  // namespace

FileOutput::FileOutput(FileHandle& file) : file_(file) {
    buffer_.reserve(kBufferBytes);
    if (!file_.Truncate(0)) Fail();
}

// Reads errno, so it has to run right after the failed file call.
void FileOutput::Fail() {
    throw Error("Invalid Stream\r\n" + SystemErrorText(errno));
}

void FileOutput::Write(const std::uint8_t* data, std::size_t sizeBytes) {
    std::uint64_t bufferEnd = bufferStart_ + buffer_.size();
    if (position_ < bufferStart_ || position_ > bufferEnd) {
        // Over bytes written out already: straight to the file.
        Flush();
        // The flush comes first, or older buffered bytes could later land on top of these.
        if (!file_.WriteAllAt(position_, data, sizeBytes)) Fail();
        position_ += sizeBytes;
        fileSizeBytes_ = std::max(fileSizeBytes_, position_);
        sizeBytes_ = std::max(sizeBytes_, position_);
        bufferStart_ = position_;
        return;
    }
    if (position_ < bufferEnd) {
        // Over bytes still in the buffer (a local header completed).
        const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
        // With bufferStart_ 1000, 300 buffered bytes and position_ 1250, a write of 80 replaces 50
        // here and leaves 30 for the code below.
        const std::size_t over = std::min(sizeBytes, buffer_.size() - offset);
        std::memcpy(buffer_.data() + offset, data, over);
        data += over;
        sizeBytes -= over;
        position_ += over;
        if (sizeBytes == 0) return;
    }
    if (buffer_.size() + sizeBytes > kBufferBytes) {
        Flush();
        if (sizeBytes >= kBufferBytes) {
            // position_ was the buffer's end, so after the flush it equals bufferStart_ and no gap
            // arises.
            if (!file_.WriteAllAt(position_, data, sizeBytes)) Fail();
            position_ += sizeBytes;
            fileSizeBytes_ = std::max(fileSizeBytes_, position_);
            bufferStart_ = position_;
            sizeBytes_ = std::max(sizeBytes_, position_);
            return;
        }
    }
    buffer_.insert(buffer_.end(), data, data + sizeBytes);
    position_ += sizeBytes;
    sizeBytes_ = std::max(sizeBytes_, position_);
}

void FileOutput::Seek(std::uint64_t position) {
    // A position past the end becomes the end, so a write cannot leave a hole.
    position_ = std::min(position, sizeBytes_);
}

void FileOutput::Truncate(std::uint64_t sizeBytes) {
    if (sizeBytes >= fileSizeBytes_ && sizeBytes >= bufferStart_) {
        // Only bytes still in the buffer go.
        buffer_.resize(
            std::min(buffer_.size(), static_cast<std::size_t>(sizeBytes - bufferStart_)));
    } else {
        Flush();
        if (!file_.Truncate(sizeBytes)) Fail();
        fileSizeBytes_ = sizeBytes;
        bufferStart_ = std::min(bufferStart_, sizeBytes);
        writtenOutTo_ = std::min(writtenOutTo_, sizeBytes);
    }
    sizeBytes_ = std::min(sizeBytes_, sizeBytes);
    position_ = std::min(position_, sizeBytes_);
}

void FileOutput::Flush() {
    if (buffer_.empty()) return;
    if (!file_.WriteAllAt(bufferStart_, buffer_.data(), buffer_.size())) Fail();
    bufferStart_ += buffer_.size();
    fileSizeBytes_ = std::max(fileSizeBytes_, bufferStart_);
    buffer_.clear();
    // Eight full buffers make up the 2 MiB step. Straight writes count too, but wait for the next
    // flush that has bytes.
    if (fileSizeBytes_ >= writtenOutTo_ + kWriteOutStepBytes) {
        // Best effort: the sync writes whatever this did not.
        file_.StartWriteOut(writtenOutTo_, fileSizeBytes_ - writtenOutTo_);
        writtenOutTo_ = fileSizeBytes_;
    }
}

}  // namespace teishutsu::zip
