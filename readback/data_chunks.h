// A large entry's data read and decrypted a few chunks ahead of its
// inflation, on a thread of its own: the read-back check's two chains
// (decryption, inflation) then run side by side.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "base/work_threads.h"
#include "readback/read_back_common.h"
#include "readback/zip_decryption.h"

namespace teishutsu::readback {

// An entry's data, read from the file and decrypted, one chunk at a time.
//
// Decryption is a chain through every byte (each key depends on the byte
// before), and so is inflation: for a large entry each would take seconds
// on its own. So a large entry's chunks are read and decrypted on a thread
// of their own, a few chunks ahead, while the caller inflates and checks
// the ones before: the entry then takes about as long as the slower chain.
// An error of the reading thread reaches the caller after the chunks read
// before it, as it would without the thread.
class DataChunks {
  public:
    using ReadAt = std::function<void(std::uint64_t offset, std::uint8_t* buffer, std::size_t)>;

    DataChunks(const ReadAt& read, std::uint64_t offset, std::uint64_t sizeBytes,
               ZipDecipher* decipher)
        : read_(read),
          offset_(offset),
          sizeBytes_(sizeBytes),
          chunkCount_((sizeBytes + kChunkBytes - 1) / kChunkBytes),
          decipher_(decipher),
          chunks_(sizeBytes > kReadAheadAboveBytes ? kChunksAhead : 1) {
        if (chunks_.size() > 1) reader_.Start([this] { ReadAhead(); });
    }

    // The reading thread is told to stop here and joined by reader_'s own
    // destructor, which runs first of the members'.
    ~DataChunks() {
        if (reader_.Count() == 0) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

    DataChunks(const DataChunks&) = delete;
    DataChunks& operator=(const DataChunks&) = delete;

    // The next chunk; empty once every chunk was handed out. Valid until
    // the next call.
    std::span<std::uint8_t> Next() {
        if (handedOut_ == chunkCount_) return {};
        if (reader_.Count() == 0) {
            std::vector<std::uint8_t>& chunk = chunks_[0];
            Fill(handedOut_, chunk);
            ++handedOut_;
            return chunk;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        freed_ = handedOut_;  // the caller is done with the chunk it holds
        changed_.notify_all();
        changed_.wait(lock, [&] { return filled_ > handedOut_ || error_; });
        if (filled_ == handedOut_) std::rethrow_exception(error_);
        return chunks_[handedOut_++ % chunks_.size()];
    }

    bool AllHandedOut() const { return handedOut_ == chunkCount_; }

  private:
    void Fill(std::uint64_t index, std::vector<std::uint8_t>& chunk) {
        const std::uint64_t start = index * kChunkBytes;
        const auto sizeBytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, sizeBytes_ - start));
        chunk.resize(sizeBytes);
        read_(offset_ + start, chunk.data(), sizeBytes);
        if (decipher_ != nullptr) decipher_->Decrypt(chunk.data(), sizeBytes);
    }

    void ReadAhead() {
        try {
            for (std::uint64_t index = 0; index < chunkCount_; ++index) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock,
                                  [&] { return stopping_ || index < freed_ + chunks_.size(); });
                    if (stopping_) return;
                }
                Fill(index, chunks_[index % chunks_.size()]);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    filled_ = index + 1;
                }
                changed_.notify_all();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                error_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    const ReadAt& read_;
    const std::uint64_t offset_;
    const std::uint64_t sizeBytes_;
    const std::uint64_t chunkCount_;
    ZipDecipher* const decipher_;
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::uint64_t handedOut_ = 0;  // the caller's

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t filled_ = 0;  // under mutex_, as the two below
    std::uint64_t freed_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    WorkThreads reader_;  // last: joined before the members it uses go
};

}  // namespace teishutsu::readback
