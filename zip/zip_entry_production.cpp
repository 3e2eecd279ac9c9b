// One added entry's data as the save writes it: its source read (again,
// when it changed meanwhile), deflated or stored, whichever is shorter, and
// encrypted, with its header rewritten once the sizes and the CRC are known.
// Apart from the save's orchestration, since this runs on the save's
// threads, one entry at a time each.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "base/reuse_pool.h"
#include "base/work_threads.h"
#include "common/error.h"
#include "deflate/deflate_encoder.h"
#include "deflate/memory_streams.h"
#include "deflate/parallel_deflate.h"
#include "platform/file_system.h"
#include "platform/folder_files.h"
#include "platform/processors.h"
#include "zip/ordered_entry_writer.h"
#include "zip/zip_archive.h"
#include "zip/zip_encryption.h"

namespace teishutsu {
namespace {

const char* const kFileTooBig = "File size is too big for archive type";

constexpr std::size_t kStoreChunkBytes = 8192;

// A source that could not be read: the entry is dropped and reported, and
// the save goes on. Kept apart from Error, which ends the save.
struct SourceFailure {
    ItemFailureKind kind;
    Text reason;
};

// Thrown by the counting sink as soon as the deflated data (with the
// encryption header) is longer than the source: the rest of the deflation
// cannot change the choice of storing, so it is not worth finishing.
struct LongerThanSource {};

class FileSource final : public ByteSource {
  public:
    // Each piece read is reported to `progress` as `work`.
    FileSource(FileHandle& file, const SaveProgressHandler& progress, SaveWork work)
        : file_(file), progress_(progress), work_(work) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacityBytes) override {
        const auto count = file_.Read(buffer, capacityBytes);
        if (!count) {
            throw SourceFailure{ItemFailureKind::kReadError, SystemErrorText(errno)};
        }
        if (progress_ && *count > 0) progress_(work_, *count);
        return *count;
    }

  private:
    FileHandle& file_;
    const SaveProgressHandler& progress_;
    SaveWork work_;
};

// Passes bytes on up to a limit. Beyond it, a stream read from the file
// throws LongerThanSource, so that the rest of the file is not deflated for
// nothing; a source held in memory is deflated to its end anyway (its last
// block is what comes out longer), so the sink only drops the rest and says
// so, sparing the unwinding for every small file that is stored.
class CountingSink final : public ByteSink {
  public:
    CountingSink(ByteSink& target, std::uint64_t limitBytes, bool throwWhenLonger)
        : target_(target), limitBytes_(limitBytes), throwWhenLonger_(throwWhenLonger) {}
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        if (longer_) return;
        if (countBytes_ + sizeBytes > limitBytes_) {
            if (throwWhenLonger_) throw LongerThanSource{};
            longer_ = true;
            return;
        }
        target_.Write(data, sizeBytes);
        countBytes_ += sizeBytes;
    }
    bool longer() const { return longer_; }
    std::uint64_t limitBytes() const { return limitBytes_; }

  private:
    ByteSink& target_;
    std::uint64_t limitBytes_;
    bool throwWhenLonger_;
    bool longer_ = false;
    std::uint64_t countBytes_ = 0;
};

// A source that changes while it is read is read again this many times in
// all, a little later each time, before its entry fails.
constexpr int kReadAttempts = 3;
constexpr std::chrono::milliseconds kChangedPause{200};

// The source of an added entry, by the name the file system gave when the
// entry was added by it, else by its kit path.
FileHandle OpenSource(const ZipEntry& entry, FolderFiles& sources, FileHandle::Info& opened) {
    if (!entry.nativeSourcePath.empty()) {
        return sources.Open(entry.nativeSourcePath, FileHandle::Mode::kRead, opened);
    }
    const auto native = NativePath(entry.sourcePath);
    if (!native) {
        errno = EINVAL;
        return {};
    }
    return sources.Open(*native, FileHandle::Mode::kRead, opened);
}

// The name OpenSource opens, as the file system spells it.
std::string SourceNativePath(const ZipEntry& entry) {
    if (!entry.nativeSourcePath.empty()) return entry.nativeSourcePath;
    return NativePath(entry.sourcePath).value_or(std::string());
}

// True when the source read is still what it was when it was opened
// (`before`): all of it read, and its name still leading to that same file
// with the same size and last-write time (a save by rename puts a new file
// there). The name is looked up, not opened: while it leads to the open
// file, what it tells is what the open file would, so one look answers both.
bool ReadAsItWas(const ZipEntry& entry, const FileHandle::Info& before, std::uint64_t readBytes,
                 FolderFiles& sources) {
    if (readBytes != before.sizeBytes) return false;
    const auto named = entry.nativeSourcePath.empty() ? sources.InfoOf(SourceNativePath(entry))
                                                      : sources.InfoOf(entry.nativeSourcePath);
    return named && named->SameFileAs(before) && named->SameContentStampAs(before);
}

// Sources above this size wait until they are the next entry to be written
// (EntrySink::AwaitTurn), then spread their pieces over every processor.
// Begun before their turn they would stop at the entry's memory bound with
// their encoder on one thread, and go on there alone once their turn came;
// but the wait leaves a processor idle while the entries before them are
// made, which for a source of a few pieces costs more than its pieces gain.
constexpr std::uint64_t kOwnTurnAboveBytes = 16 * std::uint64_t{kDeflatePieceBytes};

// The threads the pieces of a source may run on. One that waited for its
// turn has the processors to itself: the entries made beside it are later
// ones, which run only a few MiB ahead before they wait for it. The encoder
// counts the workspaces that threads keep between runs as busy (this
// thread's, and those of the threads waiting for their turn), and none of
// them deflates while the pieces do: so the count is what it holds now and
// a thread for each processor on top. Any other source has the thread count
// alone, as the entries beside it take the processors.
int PieceThreadCount(int requested, bool ownTurn) {
    const int threads = ThreadCountSetting(requested, UsableProcessorCount());
    return ownTurn ? DeflateWorkspacesHeld() + threads : threads;
}

// Sources up to this size are read into memory with one call, then deflated
// and, should that come out longer, stored from there: each is read once.
// Larger ones stream through the encoder's own window.
constexpr std::uint64_t kReadWholeUpToBytes = std::uint64_t{64} * 1024;

struct EncodedData {
    std::uint32_t crc32 = 0;
    std::uint64_t inSizeBytes = 0;
    bool longerThanLimit = false;
};

// A small source held in memory, deflated before anything is encrypted:
// when the deflated form comes out longer than the limit, the entry is
// stored and the deflated bytes are dropped, so encrypting them would be
// wasted (2,000 of 10,000 small files of a folder come out so). The
// encryption header is drawn either way, so the stored form that follows
// gets the same header bytes as if this one had been encrypted.
EncodedData DeflateThenEncrypt(std::span<const std::uint8_t> whole, CountingSink& target,
                               const ZipEncryptEngine::Keys& passwordKeys, std::uint32_t checkValue,
                               RandomSource& random) {
    static ReusePool<std::vector<std::uint8_t>> buffers;
    const auto lease = buffers.Take();
    std::vector<std::uint8_t>& deflated = *lease;
    deflated.clear();
    const std::uint64_t limitBytes = target.limitBytes();
    const bool headerFits = limitBytes >= kEncryptionHeaderBytes;
    VectorSink collected(deflated);
    CountingSink capped(collected, headerFits ? limitBytes - kEncryptionHeaderBytes : 0, false);
    MemorySource input(whole.data(), whole.size());
    const DeflateResult figures = DeflateStream(input, capped);

    EncodedData result{figures.crc32, figures.inSizeBytes, !headerFits || capped.longer()};
    ZipEncryptEngine cipher;
    const auto header = cipher.CreateHeader(passwordKeys, checkValue, random);
    if (result.longerThanLimit) return result;
    cipher.EncodeBuffer(deflated.data(), deflated.size());
    target.Write(header.data(), header.size());
    target.Write(deflated.data(), deflated.size());
    return result;
}
}  // namespace

bool ZipArchive::ProduceAdded(ZipEntry& entry, zip::EntrySink& image, RandomSource& random,
                              const SaveProgressHandler& progress, FolderFiles& sources,
                              ItemFailureRecord& failure) const {
    const std::uint64_t headerOffset = image.SizeBytes();
    try {
        for (int attempt = 1;; ++attempt) {
            if (ProduceAddedOnce(entry, image, headerOffset, random, progress, sources))
                return true;
            image.Truncate(headerOffset);
            if (attempt == kReadAttempts) {
                throw SourceFailure{ItemFailureKind::kChanged, "File changed while it was read"};
            }
            // A program that is saving the file gets a moment to finish.
            std::this_thread::sleep_for(kChangedPause * attempt);
        }
    } catch (const SourceFailure& problem) {
        image.Truncate(headerOffset);
        failure = FailureRecord(problem.kind, entry, problem.reason);
        return false;
    }
}

// One reading of the source into the image from `headerOffset` on; false when
// the source changed meanwhile, so that what was read may be a mix of two
// versions (a file cut short or rewritten while it was read).
bool ZipArchive::ProduceAddedOnce(ZipEntry& entry, zip::EntrySink& image,
                                  std::uint64_t headerOffset, RandomSource& random,
                                  const SaveProgressHandler& progress, FolderFiles& sources) const {
    FileHandle source;
    std::optional<FileHandle::Info> before;
    std::uint64_t sizeBytes = 0;
    DosDateTime dos;
    if (entry.isDirectory) {
        const auto attributes = entry.nativeSourcePath.empty()
                                    ? FileAttributes(entry.sourcePath)
                                    : NativeFileAttributes(entry.nativeSourcePath);
        if (!attributes) throw SourceFailure{ItemFailureKind::kNotFound, "File not found"};
        entry.externalAttributes = 0;
        dos = DosTimeFromUnix(static_cast<std::int64_t>(std::time(nullptr)));
    } else {
        FileHandle::Info info;
        source = OpenSource(entry, sources, info);
        if (!source.IsOpen()) {
            if (errno == ENOENT) throw SourceFailure{ItemFailureKind::kNotFound, "File not found"};
            throw SourceFailure{ItemFailureKind::kCannotOpen, SystemErrorText(errno)};
        }
        if (info.sizeBytes > zip::kMax32)
            throw SourceFailure{ItemFailureKind::kTooLarge, kFileTooBig};
        if (!entry.attributesListed) {
            // From the open file: its name is looked up once, by the open.
            const auto attributes = source.Attributes(SourceNativePath(entry));
            if (!attributes) throw SourceFailure{ItemFailureKind::kNotFound, "File not found"};
            entry.externalAttributes = *attributes;
        }
        sizeBytes = info.sizeBytes;
        before = info;
        dos = DosTimeFromUnix(info.lastWriteUnixSeconds);
    }
    const bool encrypted = !settings_.password.empty();
    entry.dosTime = dos.time;
    entry.dosDate = dos.date;
    entry.versionMadeBy =
        static_cast<std::uint16_t>((entry.versionMadeBy & 0xFF00U) | zip::kVersionDeflated);
    entry.flags = encrypted ? (zip::kFlagEncrypted | zip::kFlagDataDescriptor) : 0;
    entry.internalAttributes = 0;
    entry.crc32 = 0;
    entry.compressedSizeBytes = 0;
    entry.uncompressedSizeBytes = 0;
    entry.extraField.clear();
    entry.comment.clear();

    // The local header goes first with the sizes still unknown and is
    // written again once the data is there, so the data streams straight
    // into the image instead of through a buffer of its own.
    static ReusePool<std::vector<std::uint8_t>> headers;
    const auto headerLease = headers.Take();
    std::vector<std::uint8_t>& header = *headerLease;
    header.clear();
    zip::AppendLocalHeader(header, entry);
    image.Write(header.data(), header.size());
    const std::uint64_t dataStart = image.SizeBytes();
    const bool ownTurn = source.IsOpen() && sizeBytes > kOwnTurnAboveBytes;
    if (ownTurn) image.AwaitTurn();

    // A small source is read here, once, whichever way it is stored, into
    // a buffer kept for the next one.
    static ReusePool<std::vector<std::uint8_t>> buffers;
    const auto bufferLease = buffers.Take();
    std::vector<std::uint8_t>& buffer = *bufferLease;
    std::span<const std::uint8_t> whole;
    const bool inMemory = source.IsOpen() && sizeBytes <= kReadWholeUpToBytes;
    if (inMemory) {
        if (buffer.size() < sizeBytes) buffer.resize(static_cast<std::size_t>(sizeBytes));
        const auto count = source.ReadFull(buffer.data(), static_cast<std::size_t>(sizeBytes));
        if (!count) throw SourceFailure{ItemFailureKind::kReadError, SystemErrorText(errno)};
        whole = std::span<const std::uint8_t>(buffer.data(), *count);
        if (progress && *count > 0) progress(SaveWork::kRead, *count);
    }

    // A source stored after a deflate that came out longer is read from the
    // disk a second time: that reading is what settles it.
    bool readAgain = false;
    std::optional<std::uint32_t> wholeCrc;
    // Flag bit 3 is set, so the check bytes are those of the time.
    const auto checkValue = static_cast<std::uint32_t>(entry.dosTime) << 16;
    const auto encode = [&](bool deflate, std::uint64_t limitBytes) {
        CountingSink counter(image, limitBytes, !inMemory);
        EncodedData result;
        if (encrypted && inMemory && deflate && source.IsOpen()) {
            return DeflateThenEncrypt(whole, counter, passwordKeys_, checkValue, random);
        }
        std::optional<EncryptStream> cipher;
        ByteSink* sink = &counter;
        if (encrypted) {
            cipher.emplace(counter, passwordKeys_, checkValue, random);
            sink = &*cipher;
        }
        if (!source.IsOpen()) return result;
        if (inMemory) {
            if (deflate) {
                MemorySource input(whole.data(), whole.size());
                const DeflateResult deflated = DeflateStream(input, *sink);
                result.crc32 = deflated.crc32;
                result.inSizeBytes = deflated.inSizeBytes;
                result.longerThanLimit = counter.longer();
            } else {
                result.inSizeBytes = whole.size();
                if (!whole.empty()) {
                    // The deflate that came out longer ran over these same
                    // bytes in memory: its CRC is theirs.
                    result.crc32 = wholeCrc ? *wholeCrc : Crc32(0, whole.data(), whole.size());
                    sink->Write(whole.data(), whole.size());
                }
            }
            return result;
        }
        FileSource input(source, progress, readAgain ? SaveWork::kSettled : SaveWork::kRead);
        if (deflate) {
            const DeflateResult deflated =
                sizeBytes > kPiecewiseDeflateAboveBytes
                    ? DeflatePieces(input, sizeBytes, *sink,
                                    PieceThreadCount(settings_.threadCount, ownTurn))
                    : DeflateStream(input, *sink);
            result.crc32 = deflated.crc32;
            result.inSizeBytes = deflated.inSizeBytes;
            return result;
        }
        std::vector<std::uint8_t> chunk(kStoreChunkBytes);
        for (;;) {
            const std::size_t count = input.Read(chunk.data(), chunk.size());
            if (count == 0) break;
            result.crc32 = Crc32(result.crc32, chunk.data(), count);
            result.inSizeBytes += count;
            sink->Write(chunk.data(), count);
        }
        return result;
    };

    const auto method = settings_.compressionMethodToUse;
    bool deflated = sizeBytes > 0 && method != CompressionMethodToUse::smStored;
    EncodedData data;
    if (deflated) {
        const bool best = method == CompressionMethodToUse::smBestMethod;
        try {
            data = encode(true, best ? sizeBytes : UINT64_MAX);
            deflated = !data.longerThanLimit;
            if (inMemory && data.inSizeBytes == whole.size()) wholeCrc = data.crc32;
        } catch (const LongerThanSource&) {
            deflated = false;
        }
        if (!deflated) {
            image.Truncate(dataStart);
            if (!inMemory && !source.Seek(0)) {
                throw SourceFailure{ItemFailureKind::kReadError, SystemErrorText(errno)};
            }
            readAgain = !inMemory;
        }
    }
    if (!deflated) data = encode(false, UINT64_MAX);
    if (!readAgain && progress && data.inSizeBytes > 0) {
        progress(SaveWork::kSettled, data.inSizeBytes);
    }

    if (before && !ReadAsItWas(entry, *before, data.inSizeBytes, sources)) return false;

    const std::uint64_t compressedBytes = image.SizeBytes() - dataStart;
    if (compressedBytes > zip::kMax32 || data.inSizeBytes > zip::kMax32) {
        throw SourceFailure{ItemFailureKind::kTooLarge, kFileTooBig};
    }
    entry.method = deflated ? zip::kMethodDeflated : zip::kMethodStored;
    entry.versionNeeded = deflated ? zip::kVersionDeflated : zip::kVersionStored;
    entry.crc32 = data.crc32;
    entry.compressedSizeBytes = static_cast<std::uint32_t>(compressedBytes);
    entry.uncompressedSizeBytes = static_cast<std::uint32_t>(data.inSizeBytes);
    entry.localHeaderOffset = static_cast<std::uint32_t>(headerOffset);

    header.clear();
    zip::AppendLocalHeader(header, entry);
    image.Seek(headerOffset);
    image.Write(header.data(), header.size());
    image.Seek(image.SizeBytes());
    return true;
}

}  // namespace teishutsu
