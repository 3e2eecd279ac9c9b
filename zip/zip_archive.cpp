#include "zip/zip_archive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/thread_count.h"
#include "common/archive_limits.h"
#include "common/error.h"
#include "common/kit_path.h"
#include "deflate/deflate_encoder.h"
#include "deflate/memory_streams.h"
#include "deflate/parallel_deflate.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "zip/archive_output.h"
#include "zip/ordered_entry_writer.h"
#include "zip/paged_buffer.h"
#include "zip/zip_encryption.h"

namespace teishutsu {
namespace {

const char* const kUnhandledArchiveType = "Unhandled Archive Type";
const char* const kFullPathRequired = "Full Path Required";
const char* const kDirectoryDoesNotExist = "Directory does not exist";
const char* const kTooManyEntries = "Archive too large - more than 65535 entries";
const char* const kArchiveTooLarge = "Archive too large - more than 4 GiB";
const char* const kFileTooBig = "File size is too big for archive type";

// The limits the package step plans with are the writer's.
static_assert(zip::kMaxEntries == kMaxArchiveEntries);
static_assert(zip::kMax32 == kMaxArchivedFileBytes && zip::kMax32 == kMaxArchiveBytes);

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
constexpr std::size_t kStoreChunkBytes = 8192;
constexpr std::size_t kCopyChunkBytes = std::size_t{64} * 1024;

// The file layer's text: what failed, the path as the file system names it
// ("/" between folders), and the system's reason.
Text FileLayerText(const char* whatUtf8, const Text& path, int errorNumber) {
    const auto native = NativePath(path);
    const Text shown = native ? zip::LossyCp932(*native) : path;
    return Sjis(whatUtf8) + " " + shown + Sjis("。") + SystemErrorText(errorNumber);
}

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
FileHandle OpenSource(const ZipEntry& entry, FileHandle::Info& opened) {
    if (!entry.nativeSourcePath.empty()) {
        return FileHandle::OpenNative(entry.nativeSourcePath, FileHandle::Mode::kRead, opened);
    }
    const auto native = NativePath(entry.sourcePath);
    if (!native) {
        errno = EINVAL;
        return {};
    }
    return FileHandle::OpenNative(*native, FileHandle::Mode::kRead, opened);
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
bool ReadAsItWas(const ZipEntry& entry, const FileHandle::Info& before, std::uint64_t readBytes) {
    if (readBytes != before.sizeBytes) return false;
    const auto named = NativeFileInfo(SourceNativePath(entry));
    return named && named->SameFileAs(before) && named->SameContentStampAs(before);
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
                               std::string_view password, std::uint32_t checkValue,
                               RandomSource& random) {
    thread_local std::vector<std::uint8_t> deflated;
    deflated.clear();
    const std::uint64_t limitBytes = target.limitBytes();
    const bool headerFits = limitBytes >= kEncryptionHeaderBytes;
    VectorSink collected(deflated);
    CountingSink capped(collected, headerFits ? limitBytes - kEncryptionHeaderBytes : 0, false);
    MemorySource input(whole.data(), whole.size());
    const DeflateResult figures = DeflateStream(input, capped);

    EncodedData result{figures.crc32, figures.inSizeBytes, !headerFits || capped.longer()};
    ZipEncryptEngine cipher;
    const auto header = cipher.CreateHeader(password, checkValue, random);
    if (result.longerThanLimit) return result;
    cipher.EncodeBuffer(deflated.data(), deflated.size());
    target.Write(header.data(), header.size());
    target.Write(deflated.data(), deflated.size());
    return result;
}

// Threads for the entries, and for the pieces of one large entry.
int ThreadCount(const ZipSettings& settings) {
    return settings.threadCount > 0 ? settings.threadCount : DefaultThreadCount();
}

bool IsAdmitted(std::uint32_t attributes, std::uint32_t searchAttributes) {
    // As a directory search does: plain files always, hidden, system and
    // folder entries only when asked for.
    const std::uint32_t special = attributes & (attr::kHidden | attr::kSystem | attr::kDirectory);
    return (special & ~searchAttributes) == 0;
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

void ZipArchive::SetBaseDirectory(const Text& folder) {
    Text normalized = zip::NormalizeBaseDirectory(folder);
    if (!normalized.empty() && !DirectoryExists(normalized)) throw Error(kDirectoryDoesNotExist);
    settings_.baseDirectory = std::move(normalized);
}

// Bare and relative masks are resolved against this folder. It stands in
// for the process's current folder, which a directory-changing writer would
// switch for the call and back: holding it here gives the same names and
// paths without touching state that the rest of the process shares, and
// nothing can be left switched by a failure.
Text ZipArchive::WorkingFolder() const {
    if (!settings_.baseDirectory.empty()) return settings_.baseDirectory;
    return teishutsu::CurrentFolder().value_or(Text());
}

void ZipArchive::AddFiles(const Text& masks, std::uint32_t searchAttributes) {
    for (const Text& mask : zip::SplitMasks(masks)) {
        const bool absolute = zip::IsAbsolutePath(mask);
        const Text current = absolute ? Text() : WorkingFolder();
        const Text folderPart = ExtractFilePath(mask);
        const Text namePart = ExtractFileName(mask);
        if (namePart.empty()) continue;
        const Text searchFolder = absolute ? folderPart : zip::JoinPath(current, folderPart);

        if (!zip::HasWildcards(namePart)) {
            // The usual call names one file: look it up directly rather than
            // listing its folder, which for a folder of n files would make
            // adding them one by one quadratic.
            if (namePart != "." && namePart != "..") {
                const auto attributes = FileAttributes(zip::JoinPath(searchFolder, namePart));
                if (attributes && IsAdmitted(*attributes, searchAttributes)) {
                    AddFound(folderPart + namePart, (*attributes & attr::kDirectory) != 0, current);
                    continue;
                }
            }
            // Not under this spelling: a name differing in letter case still
            // matches, as it does on the kit's home file system.
        }
        const Text utf8Pattern = Utf8FromCp932(namePart).value_or(Text());
        for (const DirectoryEntry& found : ListDirectory(searchFolder)) {
            if (!IsAdmitted(found.attributes, searchAttributes)) continue;
            if (!found.hasKitName) {
                if (zip::WildcardMatchUtf8(utf8Pattern, found.nativeName)) {
                    ReportNoKitName(searchFolder, folderPart, found.nativeName, current);
                }
                continue;
            }
            if (!zip::WildcardMatch(namePart, found.name)) continue;
            AddFound(folderPart + found.name, (found.attributes & attr::kDirectory) != 0, current);
        }
    }
}

void ZipArchive::ReportNoKitName(const Text& searchFolder, const Text& folderPart,
                                 const std::string& nativeName, const Text& currentFolder) {
    // The kit form stands in "?" for what CP932 cannot say; the native path
    // names the file exactly.
    const Text kitName = zip::LossyCp932(nativeName);
    ZipEntry entry;
    entry.sourcePath = zip::ExpandPath(zip::JoinPath(searchFolder, kitName), currentFolder);
    entry.storedName = zip::StoredNameFor(folderPart + kitName, settings_.storeOptions);
    std::string nativeFolder = NativePath(searchFolder.empty() ? "." : searchFolder).value_or(".");
    if (nativeFolder.size() > 1 && nativeFolder.back() == '/') nativeFolder.pop_back();
    Report(ItemFailureKind::kNoKitName, entry, "File name has no Shift_JIS form", true,
           nativeFolder + "/" + nativeName);
}

void ZipArchive::AddFound(const Text& found, bool isDirectory, const Text& currentFolder) {
    Text path = found;
    if (isDirectory) AddTrailingBackslash(path);
    ZipEntry entry;
    entry.isDirectory = isDirectory;
    entry.sourcePath = zip::ExpandPath(path, currentFolder);
    // The archive is never added to itself.
    if (entry.sourcePath == expandedFileName_) return;
    AddNamed(std::move(entry), path);
}

void ZipArchive::AddFile(const Text& name, const std::string& nativeSourcePath,
                         std::optional<std::uint32_t> listedAttributes) {
    ZipEntry entry;
    entry.sourcePath = zip::ExpandPath(name, WorkingFolder());
    entry.nativeSourcePath = nativeSourcePath;
    if (listedAttributes) {
        entry.externalAttributes = *listedAttributes;
        entry.attributesListed = true;
    }
    if (entry.sourcePath == expandedFileName_) return;
    AddNamed(std::move(entry), name);
}

void ZipArchive::AddNamed(ZipEntry entry, const Text& path) {
    entry.storedName = zip::StoredNameFor(path, settings_.storeOptions);
    if (entry.storedName.empty()) return;
    if (entry.storedName.size() > 0xFFFF) {
        Report(ItemFailureKind::kTooLarge, entry, "File name is too long for archive type");
        return;
    }
    bool codePageName = false;
    for (const char c : entry.storedName) codePageName = codePageName || (c & 0x80) != 0;
    entry.versionMadeBy =
        static_cast<std::uint16_t>((codePageName ? zip::kHostCodePageNames : 0) << 8);
    entry.method = zip::kMethodDeflated;
    AddEntry(std::move(entry));
}

void ZipArchive::AddEntry(ZipEntry entry) {
    const std::uint32_t hash = NameHash(entry.storedName);
    const std::size_t present = FindEntry(entry.storedName, hash);
    if (present != kNotFound) {
        // Offering the same file again is normal (every practical part offers
        // the practical folder); a different file under the same name, which
        // a case-sensitive file system allows, is a file the archive lacks.
        const Text presentSource = entries_.SourcePath(present);
        const bool sameSource = presentSource == entry.sourcePath &&
                                entries_.NativeSourcePath(present) == entry.nativeSourcePath;
        const bool lost = !presentSource.empty() && !sameSource;
        Report(ItemFailureKind::kDuplicateName, entry,
               "A file of the same name is already in the archive", lost);
        return;
    }
    entry.action = ZipEntryAction::kAdd;
    index_[hash % kHashBuckets].push_back(static_cast<std::uint32_t>(entries_.size()));
    entries_.Add(entry, hash);
    dirty_ = true;
}

std::uint32_t ZipArchive::NameHash(std::string_view storedName) {
    return zip::ElfHash(zip::UpperCaseAscii(storedName));
}

std::size_t ZipArchive::FindEntry(const Text& storedName, std::uint32_t hash) const {
    // The full hash sorts out nearly every other name of the bucket before
    // a name is compared.
    std::optional<Text> upper;
    for (const std::uint32_t position : index_[hash % kHashBuckets]) {
        if (entries_.NameHash(position) != hash ||
            entries_.Fields(position).action == ZipEntryAction::kDelete) {
            continue;
        }
        if (!upper) upper = zip::UpperCaseAscii(storedName);
        if (zip::UpperCaseAscii(entries_.StoredName(position)) == *upper) return position;
    }
    return kNotFound;
}

void ZipArchive::RebuildIndex() {
    for (auto& bucket : index_) bucket.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_[entries_.NameHash(i) % kHashBuckets].push_back(static_cast<std::uint32_t>(i));
    }
}

void ZipArchive::Report(ItemFailureKind kind, const ZipEntry& entry, Text reason, bool lost,
                        std::string nativePath) {
    const ItemFailureRecord record =
        FailureRecord(kind, entry, std::move(reason), lost, std::move(nativePath));
    if (onFailure_) onFailure_(record);
}

ItemFailureRecord ZipArchive::FailureRecord(ItemFailureKind kind, const ZipEntry& entry,
                                            Text reason, bool lost, std::string nativePath) {
    ItemFailureRecord record;
    record.kind = kind;
    record.sourcePath = entry.sourcePath;
    record.storedName = entry.storedName;
    if (nativePath.empty()) nativePath = entry.nativeSourcePath;
    record.nativePath = nativePath.empty() ? NativePath(entry.sourcePath).value_or(std::string())
                                           : std::move(nativePath);
    record.reason = std::move(reason);
    record.lost = lost;
    return record;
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
    limits.threadCount = ThreadCount(settings_);
    const bool threaded = limits.threadCount > 1 && order.size() > 1;
    // With threads the progress handler hears from the calling thread only.
    std::atomic<std::uint64_t> unreportedRead{0};
    std::atomic<std::uint64_t> unreportedSettled{0};
    const SaveProgressHandler countWork = [&](SaveWork work, std::uint64_t bytes) {
        (work == SaveWork::kRead ? unreportedRead : unreportedSettled)
            .fetch_add(bytes, std::memory_order_relaxed);
    };
    const auto reportWork = [&] {
        if (!settings_.saveProgress) return;
        for (const auto& [work, count] : {std::pair{SaveWork::kRead, &unreportedRead},
                                          {SaveWork::kSettled, &unreportedSettled}}) {
            const std::uint64_t bytes = count->exchange(0, std::memory_order_relaxed);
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
    const auto produce = [&](std::size_t k, zip::EntrySink& sink) {
        if (entries_.Fields(order[k]).action != ZipEntryAction::kAdd) return;
        // Each thread keeps its entry's strings from one file to the next.
        thread_local ZipEntry entry;
        entries_.CopyTo(order[k], entry);
        const std::uint8_t* preset = encrypted ? presets[k].data() : nullptr;
        std::array<std::uint8_t, EntryRandom::kPresetBytes> none{};
        EntryRandom random(preset != nullptr ? preset : none.data(), random_, randomMutex);
        ItemFailureRecord failure;
        produced[k] = ProduceAdded(entry, sink, random, progress, failure) ? 1 : 0;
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

bool ZipArchive::ProduceAdded(ZipEntry& entry, zip::EntrySink& image, RandomSource& random,
                              const SaveProgressHandler& progress,
                              ItemFailureRecord& failure) const {
    const std::uint64_t headerOffset = image.SizeBytes();
    try {
        for (int attempt = 1;; ++attempt) {
            if (ProduceAddedOnce(entry, image, headerOffset, random, progress)) return true;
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
                                  const SaveProgressHandler& progress) const {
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
        source = OpenSource(entry, info);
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
    std::vector<std::uint8_t> header;
    zip::AppendLocalHeader(header, entry);
    image.Write(header.data(), header.size());
    const std::uint64_t dataStart = image.SizeBytes();

    // A small source is read here, once, whichever way it is stored, into
    // a buffer its thread keeps for the next one.
    thread_local std::vector<std::uint8_t> buffer;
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
    // Flag bit 3 is set, so the check bytes are those of the time.
    const auto checkValue = static_cast<std::uint32_t>(entry.dosTime) << 16;
    const auto encode = [&](bool deflate, std::uint64_t limitBytes) {
        CountingSink counter(image, limitBytes, !inMemory);
        EncodedData result;
        if (encrypted && inMemory && deflate && source.IsOpen()) {
            return DeflateThenEncrypt(whole, counter, settings_.password, checkValue, random);
        }
        std::optional<EncryptStream> cipher;
        ByteSink* sink = &counter;
        if (encrypted) {
            cipher.emplace(counter, settings_.password, checkValue, random);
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
                    result.crc32 = Crc32(0, whole.data(), whole.size());
                    sink->Write(whole.data(), whole.size());
                }
            }
            return result;
        }
        FileSource input(source, progress, readAgain ? SaveWork::kSettled : SaveWork::kRead);
        if (deflate) {
            const DeflateResult deflated =
                sizeBytes > kPiecewiseDeflateAboveBytes
                    ? DeflatePieces(input, sizeBytes, *sink, ThreadCount(settings_))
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

    if (before && !ReadAsItWas(entry, *before, data.inSizeBytes)) return false;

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
