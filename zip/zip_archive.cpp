// A ZipArchive opened (an existing archive read back with its entries) and
// saved: the entries handed to the threads in order, the unchanged ones
// copied, the central directory and the end record written, the file synced.
// Adding entries and producing one entry's data have files of their own.
#include "zip/zip_archive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/reuse_pool.h"
#include "base/work_threads.h"
#include "common/archive_limits.h"
#include "common/error.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/folder_files.h"
#include "platform/processors.h"
#include "zip/archive_output.h"
#include "zip/ordered_entry_writer.h"
#include "zip/paged_buffer.h"

namespace teishutsu {
namespace {

const char* const kUnhandledArchiveType = "Unhandled Archive Type";
const char* const kFullPathRequired = "Full Path Required";
const char* const kTooManyEntries = "Archive too large - more than 65535 entries";
const char* const kArchiveTooLarge = "Archive too large - more than 4 GiB";

// The limits the package step plans with are the writer's.
static_assert(zip::kMaxEntries == kMaxArchiveEntries);
static_assert(zip::kMax32 == kMaxArchivedFileBytes && zip::kMax32 == kMaxArchiveBytes);

constexpr std::size_t kCopyChunkBytes = std::size_t{64} * 1024;

// The file layer's text: what failed, the path as the file system names it
// ("/" between folders), and the system's reason.
Text FileLayerText(const char* whatUtf8, const Text& path, int errorNumber) {
    const auto native = NativePath(path);
    const Text shown = native ? zip::LossyCp932(*native) : path;
    return Sjis(whatUtf8) + " " + shown + Sjis("。") + SystemErrorText(errorNumber);
}
}  // namespace

ZipArchive::ZipArchive(Text fileName, ZipSettings settings, RandomSource& random,
                       ItemFailureHandler onFailure)
    : fileName_(std::move(fileName)),
      settings_(std::move(settings)),
      random_(random),
      onFailure_(std::move(onFailure)) {
    settings_.baseDirectory.clear();
}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::Open(const Text& fileName, const ZipSettings& settings,
                                             RandomSource& random, ItemFailureHandler onFailure) {
    const Text upper = zip::UpperCaseAscii(fileName);
    if (!upper.ends_with(".ZIP") && !upper.ends_with(".JAR")) throw Error(kUnhandledArchiveType);

    std::unique_ptr<ZipArchive> archive(
        new ZipArchive(fileName, settings, random, std::move(onFailure)));
    // Every check runs before anything is created, so a refused name leaves
    // no file behind; the order of the checks gives the order of the errors.
    const bool exists = FileExists(fileName);
    if (exists) {
        archive->file_ = FileHandle::Open(fileName, FileHandle::Mode::kRead);
        if (!archive->file_.IsOpen()) {
            throw Error(FileLayerText("ファイルを開けません:", fileName, errno));
        }
        const auto info = archive->file_.Stat();
        if (!info) throw Error(FileLayerText("ファイルを開けません:", fileName, errno));
        // An empty file is an archive without entries.
        if (info->sizeBytes > 0) {
            const auto end = zip::FindEndRecord(archive->file_, info->sizeBytes);
            if (!end) throw Error(kUnhandledArchiveType);
            for (const ZipEntry& entry : zip::ReadCentralDirectory(archive->file_, *end)) {
                archive->entries_.Add(entry, NameHash(entry.storedName));
            }
            archive->comment_ = end->record.comment;
        }
    }
    if (!zip::IsAbsolutePath(fileName)) throw Error(kFullPathRequired);
    archive->SetBaseDirectory(settings.baseDirectory);
    if (!exists) {
        archive->file_ = FileHandle::Open(fileName, FileHandle::Mode::kCreateNew);
        if (!archive->file_.IsOpen()) {
            throw Error(FileLayerText("ファイルを作成できません:", fileName, errno));
        }
        archive->fileWritable_ = true;
    }
    archive->expandedFileName_ = zip::ExpandPath(fileName, "");
    archive->RebuildIndex();
    return archive;
}

std::vector<ZipEntry> ZipArchive::Entries() const {
    std::vector<ZipEntry> entries;
    entries.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) entries.push_back(entries_.At(i));
    return entries;
}

Text ZipArchive::SwapFolder() const {
    if (!settings_.tempDirectory.empty() && DirectoryExists(settings_.tempDirectory)) {
        return settings_.tempDirectory;
    }
    return SystemTempFolder();
}

namespace {

// The random bytes of one entry's encryption headers, drawn before the
// entries are handed to the threads, in entry order, so that the archive is
// the same whichever thread takes which entry: one header, and one more for
// storing it after a deflate that came out longer. Any further header (a
// source read again) draws from the shared source.
class EntryRandom final : public RandomSource {
  public:
    static constexpr std::size_t kPresetBytes = 20;

    EntryRandom(const std::uint8_t* preset, RandomSource& shared, std::mutex& sharedMutex)
        : preset_(preset), shared_(shared), sharedMutex_(sharedMutex) {}
    void Fill(std::uint8_t* buffer, std::size_t sizeBytes) override {
        const std::size_t fromPreset = std::min(sizeBytes, kPresetBytes - usedBytes_);
        std::copy_n(preset_ + usedBytes_, fromPreset, buffer);
        usedBytes_ += fromPreset;
        if (fromPreset < sizeBytes) {
            const std::lock_guard<std::mutex> lock(sharedMutex_);
            shared_.Fill(buffer + fromPreset, sizeBytes - fromPreset);
        }
    }

  private:
    const std::uint8_t* preset_;
    std::size_t usedBytes_ = 0;
    RandomSource& shared_;
    std::mutex& sharedMutex_;
};

}  // namespace

void ZipArchive::Save() {
    if (!dirty_ || entries_.empty()) return;

    const auto oldInfo = file_.Stat();
    if (!oldInfo) throw Error(FileLayerText("ファイルを開けません:", fileName_, errno));
    bool anyUnchanged = false;
    for (std::size_t i = 0; i < entries_.size() && !anyUnchanged; ++i) {
        anyUnchanged = entries_.Fields(i).action == ZipEntryAction::kUnchanged;
    }
    // A new archive goes straight into its file, which holds nothing anyone
    // needs; a reopened one is built as an image first, since its unchanged
    // entries are read from the file the image replaces.
    const bool direct = fileWritable_ && !anyUnchanged;
    std::optional<PagedBuffer> image;
    std::unique_ptr<zip::ArchiveOutput> output;
    zip::FileOutput* fileOutput = nullptr;
    if (direct) {
        auto file = std::make_unique<zip::FileOutput>(file_);
        fileOutput = file.get();
        output = std::move(file);
    } else {
        image.emplace(SwapFolder());
        output = std::make_unique<zip::PagedOutput>(*image);
    }
    try {
        WriteEntries(*output, oldInfo->sizeBytes, image ? &*image : nullptr, fileOutput);
    } catch (...) {
        // As with an image never copied: a new archive stays empty.
        if (direct) file_.Truncate(0);
        throw;
    }

    entries_.RemoveDeleted();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_.Fields(i).action = ZipEntryAction::kUnchanged;
    }
    RebuildIndex();
    dirty_ = false;
}

void ZipArchive::WriteEntries(zip::ArchiveOutput& output, std::uint64_t oldFileSizeBytes,
                              PagedBuffer* image, zip::FileOutput* file) {
    // Positions in the entry list, 32 bits as in the name index.
    std::vector<std::uint32_t> order;
    order.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_.Fields(i).action != ZipEntryAction::kDelete) {
            order.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const bool encrypted = !settings_.password.empty();
    if (encrypted) passwordKeys_ = ZipEncryptEngine::KeysForPassword(settings_.password);
    std::vector<std::array<std::uint8_t, EntryRandom::kPresetBytes>> presets(
        encrypted ? order.size() : 0);
    // One draw for each run of added entries rather than one per entry: the
    // same bytes in the same order, without a system call per file.
    for (std::size_t k = 0; k < presets.size();) {
        std::size_t end = k;
        while (end < presets.size() && entries_.Fields(order[end]).action == ZipEntryAction::kAdd) {
            ++end;
        }
        if (end > k) {
            static_assert(sizeof(presets[0]) == EntryRandom::kPresetBytes);
            random_.Fill(presets[k].data(), (end - k) * EntryRandom::kPresetBytes);
        }
        k = end + 1;
    }
    std::mutex randomMutex;

    zip::OrderedWriteLimits limits;
    limits.threadCount = ThreadCountSetting(settings_.threadCount, UsableProcessorCount());
    const bool threaded = limits.threadCount > 1 && order.size() > 1;
    // With threads the progress handler hears from the calling thread only.
    ProgressTally unreportedRead;
    ProgressTally unreportedSettled;
    const SaveProgressHandler countWork = [&](SaveWork work, std::uint64_t bytes) {
        (work == SaveWork::kRead ? unreportedRead : unreportedSettled).Add(bytes);
    };
    const auto reportWork = [&] {
        if (!settings_.saveProgress) return;
        for (const auto& [work, count] : {std::pair{SaveWork::kRead, &unreportedRead},
                                          {SaveWork::kSettled, &unreportedSettled}}) {
            const std::uint64_t bytes = count->Take();
            if (bytes > 0) settings_.saveProgress(work, bytes);
        }
    };
    const SaveProgressHandler noCount;
    const SaveProgressHandler& progress = !settings_.saveProgress ? noCount
                                          : threaded              ? countWork
                                                                  : settings_.saveProgress;

    std::vector<char> produced(order.size(), 0);
    // Only the few entries that fail hold a record: one per entry would
    // cost some 200 bytes for each of tens of thousands of files.
    std::unordered_map<std::size_t, ItemFailureRecord> failures;
    std::mutex failuresMutex;
    // The openers of the sources, each holding the folder of the entry it
    // last opened: consecutive entries mostly come from one folder. Every
    // folder is let go when the save ends.
    ReusePool<FolderFiles> sources;
    const auto produce = [&](std::size_t k, zip::EntrySink& sink) {
        if (entries_.Fields(order[k]).action != ZipEntryAction::kAdd) return;
        // An entry's strings are kept from one file to the next.
        static ReusePool<ZipEntry> entries;
        const auto lease = entries.Take();
        ZipEntry& entry = *lease;
        entries_.CopyTo(order[k], entry);
        const std::uint8_t* preset = encrypted ? presets[k].data() : nullptr;
        std::array<std::uint8_t, EntryRandom::kPresetBytes> none{};
        EntryRandom random(preset != nullptr ? preset : none.data(), random_, randomMutex);
        ItemFailureRecord failure;
        const auto opener = sources.Take();
        produced[k] = ProduceAdded(entry, sink, random, progress, *opener, failure) ? 1 : 0;
        entries_.Fields(order[k]) = static_cast<const ZipEntryFields&>(entry);
        if (produced[k] == 0) {
            const std::lock_guard<std::mutex> lock(failuresMutex);
            failures.emplace(k, std::move(failure));
        }
    };

    std::vector<std::uint8_t> record;
    // The entries keep their old offsets until the old file is gone: the
    // data of unchanged entries is read from there.
    std::vector<std::uint32_t> newOffsets(entries_.size(), 0);
    std::uint64_t written = 0;
    const auto finish = [&](std::size_t k, std::uint64_t offset) {
        ZipEntryFields& entry = entries_.Fields(order[k]);
        if (offset > zip::kMax32) {
            throw ArchiveLimitError(ArchiveLimitError::Limit::kSize, kArchiveTooLarge);
        }
        if (entry.action == ZipEntryAction::kUnchanged) {
            CopyUnchanged(entries_.At(order[k]), output, oldFileSizeBytes);
        } else if (produced[k] == 0) {
            entry.action = ZipEntryAction::kDelete;
            std::optional<ItemFailureRecord> failure;
            {
                const std::lock_guard<std::mutex> lock(failuresMutex);
                if (const auto found = failures.find(k); found != failures.end()) {
                    failure = std::move(found->second);
                    failures.erase(found);
                }
            }
            if (onFailure_ && failure) onFailure_(*failure);
            return;
        }
        if ((entry.flags & zip::kFlagDataDescriptor) != 0) {
            record.clear();
            zip::AppendDataDescriptor(record, entry);
            output.Write(record.data(), record.size());
        }
        newOffsets[order[k]] = static_cast<std::uint32_t>(offset);
        ++written;
    };
    zip::OrderedEntryWriter writer(output, limits);
    writer.Run(order.size(), produce, finish, reportWork);
    reportWork();

    if (written > zip::kMaxEntries) {
        throw ArchiveLimitError(ArchiveLimitError::Limit::kEntries, kTooManyEntries);
    }
    const std::uint64_t directoryOffset = output.SizeBytes();
    const std::uint64_t directoryBytes = WriteCentralDirectory(output, order, newOffsets);
    if (directoryOffset + directoryBytes > zip::kMax32) {
        throw ArchiveLimitError(ArchiveLimitError::Limit::kSize, kArchiveTooLarge);
    }

    zip::EndRecord end;
    end.entriesOnDisk = static_cast<std::uint16_t>(written);
    end.totalEntries = static_cast<std::uint16_t>(written);
    end.directorySizeBytes = static_cast<std::uint32_t>(directoryBytes);
    end.directoryOffset = static_cast<std::uint32_t>(directoryOffset);
    end.comment = comment_;
    std::vector<std::uint8_t> endRecord;
    zip::AppendEndRecord(endRecord, end);

    if (file == nullptr) {
        WriteImage(*image, endRecord, newOffsets);
        return;
    }
    MoveToNewOffsets(newOffsets);
    // The end record goes last and only after the rest is on the disk, so a
    // crash can leave a cut file but never one that reads as complete.
    const auto streamError = [&]() { return Error("Invalid Stream\r\n" + SystemErrorText(errno)); };
    file->Flush();
    WriteOutFollowed(file->SizeBytes());
    if (!file_.SyncData()) throw streamError();
    if (!file_.WriteAllAt(file->SizeBytes(), endRecord.data(), endRecord.size())) {
        throw streamError();
    }
    if (!file_.Sync()) throw streamError();
    ReportSynced(endRecord.size());
}

// The sync of a large archive takes as long as its disk needs to write it
// (a minute for a gigabyte on a slow stick): with a progress display it is
// written out in pieces first, each reported, and the sync that follows has
// little left to do. Where the system cannot write out a range, the sync
// does it all.
void ZipArchive::WriteOutFollowed(std::uint64_t sizeBytes) {
    if (!settings_.saveProgress) return;
    settings_.saveProgress(SaveWork::kSyncing, 0);
    constexpr std::uint64_t kPieceBytes = std::uint64_t{16} << 20;
    for (std::uint64_t offset = 0; offset < sizeBytes; offset += kPieceBytes) {
        const std::uint64_t piece = std::min(kPieceBytes, sizeBytes - offset);
        if (!file_.WriteOutRange(offset, piece)) return;
        ReportSynced(piece);
    }
}

void ZipArchive::ReportSynced(std::uint64_t bytes) const {
    if (settings_.saveProgress && bytes > 0) settings_.saveProgress(SaveWork::kSynced, bytes);
}

// The central directory, written from the entries in pieces rather than
// collected whole: some 80 bytes an entry would otherwise be held at once.
// Returns its size.
std::uint64_t ZipArchive::WriteCentralDirectory(zip::ArchiveOutput& output,
                                                const std::vector<std::uint32_t>& order,
                                                const std::vector<std::uint32_t>& newOffsets) {
    constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;
    std::vector<std::uint8_t> piece;
    piece.reserve(kPieceBytes + zip::kCentralRecordBytes + 3 * std::size_t{0xFFFF});
    std::uint64_t sizeBytes = 0;
    const auto flush = [&] {
        output.Write(piece.data(), piece.size());
        sizeBytes += piece.size();
        piece.clear();
    };
    for (const std::uint32_t index : order) {
        ZipEntryFields fields = entries_.Fields(index);
        if (fields.action == ZipEntryAction::kDelete) continue;
        fields.localHeaderOffset = newOffsets[index];
        zip::AppendCentralRecord(piece, fields, entries_.StoredName(index),
                                 entries_.ExtraField(index), entries_.Comment(index));
        if (piece.size() >= kPieceBytes) flush();
    }
    flush();
    return sizeBytes;
}

void ZipArchive::MoveToNewOffsets(const std::vector<std::uint32_t>& newOffsets) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        ZipEntryFields& fields = entries_.Fields(i);
        if (fields.action != ZipEntryAction::kDelete) fields.localHeaderOffset = newOffsets[i];
    }
}

void ZipArchive::CopyUnchanged(const ZipEntry& entry, zip::ArchiveOutput& image,
                               std::uint64_t fileSizeBytes) {
    std::uint64_t source = zip::LocateEntryData(file_, fileSizeBytes, entry);
    std::vector<std::uint8_t> header;
    zip::AppendLocalHeader(header, entry);
    image.Write(header.data(), header.size());
    std::vector<std::uint8_t> buffer(kCopyChunkBytes);
    std::uint64_t remaining = entry.compressedSizeBytes;
    while (remaining > 0) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kCopyChunkBytes));
        if (!file_.ReadExactAt(source, buffer.data(), piece)) {
            throw Error("Invalid file - not a PKZip file");
        }
        image.Write(buffer.data(), piece);
        source += piece;
        remaining -= piece;
    }
}

void ZipArchive::WriteImage(PagedBuffer& image, const std::vector<std::uint8_t>& endRecord,
                            const std::vector<std::uint32_t>& newOffsets) {
    if (!fileWritable_) {
        FileHandle writable = FileHandle::Open(fileName_, FileHandle::Mode::kReadWrite);
        if (!writable.IsOpen())
            throw Error(FileLayerText("ファイルを開けません:", fileName_, errno));
        file_ = std::move(writable);
        fileWritable_ = true;
    }
    const auto streamError = [&]() { return Error("Invalid Stream\r\n" + SystemErrorText(errno)); };
    if (!file_.Truncate(0)) throw streamError();
    // From here on the old contents are gone and the entries live where the
    // new image puts them; a retried save after a failed write finds each
    // unchanged entry there or reports the file as damaged.
    MoveToNewOffsets(newOffsets);
    if (!file_.Seek(0)) throw streamError();
    image.Seek(0);
    std::vector<std::uint8_t> buffer(kCopyChunkBytes);
    for (;;) {
        const std::size_t count = image.Read(buffer.data(), buffer.size());
        if (count == 0) break;
        if (!file_.WriteAll(buffer.data(), count)) throw streamError();
    }
    // The end record goes last and only after the rest is on the disk, so a
    // crash can leave a cut file but never one that reads as complete.
    WriteOutFollowed(image.SizeBytes());
    if (!file_.SyncData()) throw streamError();
    if (!file_.WriteAll(endRecord.data(), endRecord.size())) throw streamError();
    if (!file_.Sync()) throw streamError();
    ReportSynced(endRecord.size());
}

}  // namespace teishutsu