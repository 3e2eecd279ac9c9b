// One open archive file of the writer (zip/zip_writer.h): its entries,
// read from the file or added since, and the save that writes them all.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "zip/random_source.h"
#include "zip/zip_encryption.h"
#include "zip/zip_entry.h"
#include "zip/zip_entry_table.h"
#include "zip/zip_names.h"
#include "zip/zip_records.h"

namespace teishutsu {

class FolderFiles;
class PagedBuffer;
namespace zip {
class ArchiveOutput;
class EntrySink;
class FileOutput;
}  // namespace zip

enum class CompressionMethodToUse {
    smStored,      // every entry stored
    smDeflated,    // every non-empty entry deflated
    smBestMethod,  // deflated, unless that is longer than the source: then stored
};

// The Deflate level. The encoder has the one level the kit uses.
enum class DeflationOption { doNormal };

using zip::StoreOptions;

// The kinds of work a save reports. Every byte of a source is reported
// twice, once as kRead and once as kSettled, whichever way it is stored, so
// that a display can budget both from the sources' sizes alone: a source
// deflated and kept settles all at once when its entry is done; one that
// came out longer and is read again from the disk to be stored settles as
// that second reading goes. A source read again because it changed meanwhile
// is reported again.
enum class SaveWork {
    kRead,     // bytes of a source read for its first encoding
    kSettled,  // bytes of a source whose stored form is done
    kSyncing,  // 0: every entry is written and the archive goes to the disk
    kSynced,   // bytes of the archive written to the disk
};

using SaveProgressHandler = std::function<void(SaveWork work, std::uint64_t bytes)>;

// The writer's settings; an archive takes a copy when it is opened.
struct ZipSettings {
    Text password;       // empty: no encryption; CP932 bytes, all of them used
    Text baseDirectory;  // folder of bare and relative masks; empty: the current folder
    CompressionMethodToUse compressionMethodToUse = CompressionMethodToUse::smBestMethod;
    DeflationOption deflationOption = DeflationOption::doNormal;
    StoreOptions storeOptions;
    bool autoSave = false;  // save after every AddFiles
    Text tempDirectory;     // swap files; empty or missing: the system's temporary folder
    // Told the work of a save as it is done, for a progress display (see
    // SaveWork); empty: nobody listens. Called on the thread that calls
    // Save, never on two threads at once: with several threads it gets the
    // bytes done since its last call, every 20 ms or so, and all of them
    // before the archive is synced.
    SaveProgressHandler saveProgress;
    // Threads that compress and encrypt entries at the same time; 0: as many
    // as cores, at most 8. The archive's bytes are the same for any number.
    int threadCount = 0;
};

// Why a file found by AddFiles is not in the archive.
enum class ItemFailureKind {
    kDuplicateName,  // an entry of that stored name (ASCII case aside) is already there
    kNotFound,       // gone by the time of the save, or its attributes unreadable
    kCannotOpen,     // the source could not be opened for reading
    kReadError,      // reading the source failed part way
    kTooLarge,       // 4 GiB or more, or its data would not fit 32-bit sizes
    kNoKitName,      // the name on disk has no Shift_JIS form
    kChanged,        // still being changed after it was read a few times
};

struct ItemFailureRecord {
    ItemFailureKind kind = ItemFailureKind::kNotFound;
    // Kit path of the source (for kNoKitName with "?" for the characters
    // without a CP932 form), the name it would have been stored under, and
    // the path as the operating system spells it.
    Text sourcePath;
    Text storedName;
    std::string nativePath;
    // What went wrong, in CP932, for a message to the examinee.
    Text reason;
    // True when no entry of the archive holds this source: the file is
    // missing from the archive. False only for a duplicate whose entry
    // already comes from the same source (or from the reopened archive).
    bool lost = true;
};

using ItemFailureHandler = std::function<void(const ItemFailureRecord&)>;

// Raised by Save when the archive would pass what its format holds: more
// than 65,535 entries, or data and directory beyond 32-bit offsets. Its
// text is the writer's own; a caller that speaks to the examinee tells the
// limit apart by `limit` and words it itself.
class ArchiveLimitError : public Error {
  public:
    enum class Limit { kEntries, kSize };
    ArchiveLimitError(Limit limit, Text message) : Error(std::move(message)), limit_(limit) {}
    Limit limit() const { return limit_; }

  private:
    Limit limit_;
};

class ZipArchive {
  public:
    // Opens the archive file `fileName` (absolute kit path, ending in ".zip"
    // or ".jar"), reading its entries, or creates it empty. Raises "Unhandled
    // Archive Type", "Invalid file - not a PKZip file", "Full Path Required",
    // "Directory does not exist", or the file layer's text naming the path
    // and the system's reason. On failure nothing is created or changed.
    static std::unique_ptr<ZipArchive> Open(const Text& fileName, const ZipSettings& settings,
                                            RandomSource& random, ItemFailureHandler onFailure);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    void SetPassword(const Text& password) { settings_.password = password; }
    // Normalised (one trailing "\" dropped, a drive root kept) and checked:
    // raises "Directory does not exist" and keeps the old value.
    void SetBaseDirectory(const Text& folder);
    const Text& BaseDirectory() const { return settings_.baseDirectory; }

    // Adds an entry for every file the masks find (search attributes as in a
    // directory search: hidden, system and folder entries only when their bit
    // is given). Contents are read at Save.
    void AddFiles(const Text& masks, std::uint32_t searchAttributes);

    // Adds one file by its name: `name` is taken literally (no wildcards, no
    // list of masks), stored as the base directory's masks are, and the data
    // is read from `nativeSourcePath`, the name the file system gave.
    // `listedAttributes`, when given, is the entry's attribute word as the
    // caller's listing found it: the source is not asked for it again.
    void AddFile(const Text& name, const std::string& nativeSourcePath,
                 std::optional<std::uint32_t> listedAttributes = std::nullopt);

    // Writes the archive when it has additions (or is still empty of
    // entries and has some to write). Sources that cannot be read are left
    // out and reported; everything else that fails raises an Error.
    void Save();

    const Text& FileName() const { return fileName_; }
    // The archive file the archive holds open, as the system describes it
    // (which file it is, its size), or nothing when it cannot be examined.
    std::optional<FileHandle::Info> FileInfo() const { return file_.Stat(); }
    // Every entry, copied out: for a look at a few. The package step reads
    // tens of thousands through EntryTable instead.
    std::vector<ZipEntry> Entries() const;
    const zip::ZipEntryTable& EntryTable() const { return entries_; }
    bool IsDirty() const { return dirty_; }
    const std::string& Comment() const { return comment_; }

  private:
    ZipArchive(Text fileName, ZipSettings settings, RandomSource& random,
               ItemFailureHandler onFailure);

    Text WorkingFolder() const;
    void AddFound(const Text& found, bool isDirectory, const Text& currentFolder);
    void AddNamed(ZipEntry entry, const Text& path);
    void AddEntry(ZipEntry entry);
    static std::uint32_t NameHash(std::string_view storedName);
    std::size_t FindEntry(const Text& storedName, std::uint32_t hash) const;
    void RebuildIndex();
    void ReportNoKitName(const Text& searchFolder, const Text& folderPart,
                         const std::string& nativeName, const Text& currentFolder);
    void Report(ItemFailureKind kind, const ZipEntry& entry, Text reason, bool lost = true,
                std::string nativePath = std::string());
    static ItemFailureRecord FailureRecord(ItemFailureKind kind, const ZipEntry& entry, Text reason,
                                           bool lost = true,
                                           std::string nativePath = std::string());

    void CopyUnchanged(const ZipEntry& entry, zip::ArchiveOutput& image,
                       std::uint64_t fileSizeBytes);
    // Produces the local header and the data of an added entry into `image`
    // (positions from the entry's start) and returns true; or, when its
    // source cannot be read, leaves `image` empty, fills `failure` and
    // returns false. Runs on any thread; touches only `entry`.
    // `sources` opens the source files: the thread's own.
    bool ProduceAdded(ZipEntry& entry, zip::EntrySink& image, RandomSource& random,
                      const SaveProgressHandler& progress, FolderFiles& sources,
                      ItemFailureRecord& failure) const;
    bool ProduceAddedOnce(ZipEntry& entry, zip::EntrySink& image, std::uint64_t headerOffset,
                          RandomSource& random, const SaveProgressHandler& progress,
                          FolderFiles& sources) const;
    void WriteOutFollowed(std::uint64_t sizeBytes);
    void ReportSynced(std::uint64_t bytes) const;
    void WriteEntries(zip::ArchiveOutput& output, std::uint64_t oldFileSizeBytes,
                      PagedBuffer* image, zip::FileOutput* file);
    std::uint64_t WriteCentralDirectory(zip::ArchiveOutput& output,
                                        const std::vector<std::uint32_t>& order,
                                        const std::vector<std::uint32_t>& newOffsets);
    void MoveToNewOffsets(const std::vector<std::uint32_t>& newOffsets);
    void WriteImage(PagedBuffer& image, const std::vector<std::uint8_t>& endRecord,
                    const std::vector<std::uint32_t>& newOffsets);
    Text SwapFolder() const;

    Text fileName_;
    Text expandedFileName_;
    FileHandle file_;
    bool fileWritable_ = false;
    ZipSettings settings_;
    RandomSource& random_;
    ItemFailureHandler onFailure_;
    // The keys of settings_.password, worked out by each save for all its
    // entries.
    ZipEncryptEngine::Keys passwordKeys_;
    zip::ZipEntryTable entries_;
    // Entry positions by ELF hash of the upper-cased stored name.
    static constexpr std::size_t kHashBuckets = 1021;
    std::array<std::vector<std::uint32_t>, kHashBuckets> index_;
    bool dirty_ = false;
    std::string comment_;
};

}  // namespace teishutsu
