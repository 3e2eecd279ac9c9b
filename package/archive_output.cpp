/*
 * Buffers sequential output to a file while still letting earlier bytes be overwritten. The buffer
 * holds bytes that belong at bufferStart_, and between calls the file's own position stays there,
 * so a flush needs no seek. Seek only moves position_; the next write compares it with the end of
 * the buffer and either appends or writes straight to the file.
 */
#include "package/archive_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "platform/file_system.h"

namespace teishutsu::zip {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;

}  // namespace

FileOutput::FileOutput(FileHandle& file) : file_(file) {
    buffer_.reserve(kBufferBytes);
    if (!file_.Truncate(0) || !file_.Seek(0)) Fail();
}

void FileOutput::Fail() {
    throw Error("Invalid Stream\r\n" + SystemErrorText(errno));
}

void FileOutput::Write(const std::uint8_t* data, std::size_t sizeBytes) {
    // Appending goes through the buffer; a write over earlier bytes (a
    // local header completed) goes straight to the file.
    if (position_ != bufferStart_ + buffer_.size()) {
        // Pending bytes go first, while the file still stands at bufferStart_.
        Flush();
        if (!file_.Seek(position_) || !file_.WriteAll(data, sizeBytes)) Fail();
        position_ += sizeBytes;
        sizeBytes_ = std::max(sizeBytes_, position_);
        bufferStart_ = position_;
        if (!file_.Seek(bufferStart_)) Fail();
        return;
    }
    if (buffer_.size() + sizeBytes > kBufferBytes) {
        Flush();
        // With 200 KiB pending, a 100 KiB write flushes and is then buffered; 256 KiB or more
        // bypasses the buffer.
        if (sizeBytes >= kBufferBytes) {
            if (!file_.WriteAll(data, sizeBytes)) Fail();
            position_ += sizeBytes;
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
    position_ = std::min(position, sizeBytes_);
}

void FileOutput::Truncate(std::uint64_t sizeBytes) {
    // Flushed after the cut, pending bytes would lengthen the file again.
    Flush();
    if (!file_.Truncate(sizeBytes)) Fail();
    sizeBytes_ = std::min(sizeBytes_, sizeBytes);
    position_ = std::min(position_, sizeBytes_);
    bufferStart_ = position_;
    if (!file_.Seek(bufferStart_)) Fail();
}

void FileOutput::Flush() {
    if (buffer_.empty()) return;
    if (!file_.WriteAll(buffer_.data(), buffer_.size())) Fail();
    bufferStart_ += buffer_.size();
    buffer_.clear();
}

}  // namespace teishutsu::zip
