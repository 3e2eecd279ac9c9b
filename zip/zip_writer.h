// The archive writer the registration screen owns: it opens or creates one
// ZIP archive (one disk, 32-bit sizes and offsets, no ZIP64), adds files by
// mask, and saves them deflated or stored, encrypted when a password is set.
//
// Errors are raised as Error with the message the package step shows after
// "E11圧縮エラー". A file found by AddFiles that ends up outside the archive
// is not an error of the writer. Every such file is reported, twice:
//
//   * ItemFailure, if set, is called at once with an ItemFailureRecord: for
//     a duplicate stored name at AddFiles, a name on disk without a Shift_JIS
//     form at AddFiles, and a source that cannot be found, opened or read, or
//     is 4 GiB or larger, at Save (the entry is dropped and the save goes on);
//   * FailedItems() lists, from the opening of the archive on, every record
//     whose file is missing from the archive (`lost`): all of the above but
//     a duplicate that names the same source again, which is how the package
//     step offers one practical folder for several parts.
//
// The package step turns a non-empty FailedItems() into a failed build, so no
// answer file is ever left out silently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "zip/random_source.h"
#include "zip/zip_archive.h"

namespace teishutsu {

class ZipWriter {
  public:
    // Search attributes that admit every entry of a folder: read-only,
    // hidden, system, volume label, directory and archive.
    static constexpr std::uint32_t kAllAttributes = 63;

    // `random` gives the ten random bytes of every encryption header.
    explicit ZipWriter(RandomSource& random = SystemRandom());
    // Closes the archive without saving it.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Every entry added afterwards is encrypted with it (empty: none). Also
    // changes the open archive.
    void SetPassword(const Text& password);
    const Text& Password() const { return settings_.password; }

    // Closes the open archive (saving it first when it has unsaved
    // additions; if that save fails the error is raised and the archive stays
    // open), then opens or creates `fileName`, an absolute path ending in
    // ".zip" or ".jar". An existing archive is read back with its entries; an
    // empty file is an archive without entries. An empty name only closes.
    void SetFileName(const Text& fileName);
    const Text& FileName() const { return fileName_; }

    // With an archive open: normalised (one trailing "\" dropped, a drive
    // root kept) and checked, raising "Directory does not exist"; otherwise
    // stored and applied when an archive is opened.
    void SetBaseDirectory(const Text& folder);
    const Text& BaseDirectory() const { return settings_.baseDirectory; }

    // These take effect for the next archive opened.
    void SetCompressionMethodToUse(CompressionMethodToUse method) {
        settings_.compressionMethodToUse = method;
    }
    void SetDeflationOption(DeflationOption option) { settings_.deflationOption = option; }
    void SetStoreOptions(const StoreOptions& options) { settings_.storeOptions = options; }
    void SetAutoSave(bool autoSave) { settings_.autoSave = autoSave; }
    void SetTempDirectory(const Text& folder) { settings_.tempDirectory = folder; }
    // See ZipSettings::threadCount; takes effect for archives opened afterwards.
    void SetThreadCount(int count) { settings_.threadCount = count; }
    // See ZipSettings::saveProgress.
    void SetSaveProgress(SaveProgressHandler handler) {
        settings_.saveProgress = std::move(handler);
    }
    const ZipSettings& Settings() const { return settings_; }

    // Adds an entry for every file the masks find: masks separated by ";",
    // "/" read as "\", bare and relative masks under the base directory,
    // "*" and "?" as wildcards in the name part, no subfolders searched.
    // A mask that finds nothing adds nothing. Contents are read at Save.
    // Raises "Archive does not exist - Filename is blank" without an archive.
    void AddFiles(const Text& masks, std::uint32_t searchAttributes = kAllAttributes);

    // Adds the one file the caller has listed: `name` is the stored name,
    // relative to the base directory and taken literally (a "*", "?" or ";"
    // of the name is the file's own, never a wildcard or a second mask), and
    // the data is read from `nativeSourcePath` at Save. `listedAttributes`
    // is the attribute word the listing found (platform/file_system.h): the
    // entry carries it instead of looking it up again when the file is read.
    // Raises "Archive does not exist - Filename is blank" without an archive.
    void AddFile(const Text& name, const std::string& nativeSourcePath,
                 std::optional<std::uint32_t> listedAttributes = std::nullopt);

    // Writes the archive when it has unsaved additions; an archive without
    // entries stays as it is (a new one: 0 bytes). Flushed to the disk before
    // it returns. Does nothing without an archive.
    void Save();

    // Same as SetFileName("") when a file name is set.
    void CloseArchive();

    // Closes the open archive without saving it: unsaved additions are
    // dropped and the archive file stays as it is on the disk. For a caller
    // that gives up on a build and must not write what it no longer wants.
    void DiscardArchive();

    // The open archive, or nothing.
    const ZipArchive* Archive() const { return archive_.get(); }

    ItemFailureHandler ItemFailure;
    const std::vector<ItemFailureRecord>& FailedItems() const { return failedItems_; }

  private:
    void OnItemFailure(const ItemFailureRecord& record);

    RandomSource& random_;
    ZipSettings settings_;
    Text fileName_;
    std::unique_ptr<ZipArchive> archive_;
    std::vector<ItemFailureRecord> failedItems_;
};

}  // namespace teishutsu
