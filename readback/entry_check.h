// One entry's decrypted data decoded and checked: the inflate states a
// reading thread keeps from entry to entry, the streaming check of data fed
// a chunk at a time, and the check of data held whole. What is read, and on
// which thread, is the reader's (archive_reader.h).
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "readback/read_back_common.h"
#include "readback/submission_verify.h"
#include "readback/whole_inflater.h"
#include "readback/zip_decryption.h"

namespace teishutsu::readback {

// What one reading thread keeps from one entry to the next.
class Workspace {
  public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace() {
        for (std::size_t lane = 0; lane < kAloneLanes; ++lane) {
            if (inflating_[lane]) inflateEnd(&streams_[lane]);
        }
    }

    // zlib's inflate of lane `lane`, set for a new raw Deflate stream.
    z_stream& Inflater(std::size_t lane, std::string_view name) {
        z_stream& stream = streams_[lane];
        if (!inflating_[lane]) {
            stream = {};
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail(name, "zlib を初期化できません。");
            inflating_[lane] = true;
        } else if (inflateReset(&stream) != Z_OK) {
            Fail(name, "zlib を初期化できません。");
        }
        return stream;
    }

    // libdeflate's inflate of whole entries.
    WholeInflater& Whole() {
        if (!whole_) whole_ = std::make_unique<WholeInflater>(kWholeOutputBytes);
        return *whole_;
    }

    std::span<std::uint8_t> Output() { return Buffer(out_, kChunkBytes); }
    std::span<std::uint8_t> WindowBuffer() { return Buffer(window_, kWindowBytes); }
    std::span<std::uint8_t> Chunk(std::size_t lane) { return Buffer(chunks_[lane], kChunkBytes); }

    std::vector<Located> located;
    std::vector<ZipDecipher> deciphers;
    std::vector<DecryptRun> runs;

  private:
    // Allocated once and never cleared: every byte is written before it is read.
    static std::span<std::uint8_t> Buffer(std::unique_ptr<std::uint8_t[]>& buffer,
                                          std::size_t sizeBytes) {
        if (!buffer) buffer = std::make_unique_for_overwrite<std::uint8_t[]>(sizeBytes);
        return {buffer.get(), sizeBytes};
    }

    std::array<z_stream, kAloneLanes> streams_{};
    std::array<bool, kAloneLanes> inflating_{};
    std::unique_ptr<WholeInflater> whole_;
    std::unique_ptr<std::uint8_t[]> out_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::array<std::unique_ptr<std::uint8_t[]>, kAloneLanes> chunks_;
};

// The decoding of one entry's decrypted data, fed a chunk at a time: its
// inflation by zlib's streaming inflate (none when stored), then its size
// and CRC-32 against the record's.
class DataCheck {
  public:
    DataCheck(const CentralRecord& record, std::string_view name, Workspace& space,
              std::size_t lane, const DecodedBytesHandler& decoded)
        : record_(record),
          name_(name),
          out_(space.Output()),
          decoded_(decoded),
          stream_(record.method == kMethodDeflated ? &space.Inflater(lane, name) : nullptr) {}

    // Takes the next chunk, `last` when no more follow, and then checks the
    // whole. Raises an Error as soon as the data is known to be wrong.
    void Feed(std::span<std::uint8_t> chunk, bool last) {
        if (stream_ == nullptr) {
            Count(chunk.data(), chunk.size());
        } else {
            Inflate(chunk);
            // Data left after the end of the stream, or a stream that needs more.
            if (ended_ ? !last : last) Fail(name_, kNotInflatedToItsEnd);
        }
        if (!last) return;
        if (outBytes_ != record_.uncompressedSizeBytes) Fail(name_, kDecodedSizeDiffers);
        if (crc_ != record_.crc32) Fail(name_, kCrcDiffers);
    }

  private:
    void Count(const std::uint8_t* bytes, std::size_t sizeBytes) {
        crc_ = ReadBackCrc32(crc_, {bytes, sizeBytes});
        outBytes_ += sizeBytes;
        if (decoded_ && sizeBytes > 0) decoded_(sizeBytes);
    }

    void Inflate(std::span<std::uint8_t> chunk) {
        stream_->next_in = chunk.data();
        stream_->avail_in = static_cast<uInt>(chunk.size());
        for (;;) {
            stream_->next_out = out_.data();
            stream_->avail_out = static_cast<uInt>(out_.size());
            const int status = inflate(stream_, Z_NO_FLUSH);
            Count(out_.data(), out_.size() - stream_->avail_out);
            if (status == Z_STREAM_END) {
                ended_ = true;
                if (stream_->avail_in != 0) Fail(name_, kNotInflatedToItsEnd);
                return;
            }
            // Z_BUF_ERROR: no progress is possible without more input.
            if (status == Z_BUF_ERROR) return;
            if (status != Z_OK) Fail(name_, kNotInflatedToItsEnd);
            if (stream_->avail_in == 0 && stream_->avail_out != 0) return;
        }
    }

    const CentralRecord& record_;
    const std::string_view name_;
    const std::span<std::uint8_t> out_;
    const DecodedBytesHandler& decoded_;
    z_stream* const stream_;
    std::uint32_t crc_ = 0;
    std::uint64_t outBytes_ = 0;
    bool ended_ = false;
};

// The same for an entry's data held whole in memory, decrypted: stored data
// is only counted; deflated data is inflated by libdeflate in one call, or,
// when it says it decodes to more than a whole-entry buffer holds, fed to
// zlib's inflate in one piece.
inline void CheckWhole(const CentralRecord& record, std::string_view name,
                       std::span<std::uint8_t> bytes, Workspace& space,
                       const DecodedBytesHandler& decoded) {
    if (record.method == kMethodDeflated && record.uncompressedSizeBytes > kWholeOutputBytes) {
        DataCheck(record, name, space, 0, decoded).Feed(bytes, true);
        return;
    }
    std::span<const std::uint8_t> out = bytes;
    if (record.method == kMethodDeflated) {
        WholeInflater& inflater = space.Whole();
        switch (inflater.Inflate(bytes, record.uncompressedSizeBytes)) {
            case WholeInflater::Outcome::kInflated:
                break;
            case WholeInflater::Outcome::kBadData:
            case WholeInflater::Outcome::kInputLeft:
                Fail(name, kNotInflatedToItsEnd);
            case WholeInflater::Outcome::kOutputSizeDiffers:
                Fail(name, kDecodedSizeDiffers);
        }
        out = inflater.Output();
    }
    if (decoded && !out.empty()) decoded(out.size());
    if (out.size() != record.uncompressedSizeBytes) Fail(name, kDecodedSizeDiffers);
    if (ReadBackCrc32(0, out) != record.crc32) Fail(name, kCrcDiffers);
}

}  // namespace teishutsu::readback
