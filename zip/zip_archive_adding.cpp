// The entries a ZipArchive is given before it is saved: files found by mask
// in a folder or named one by one, the index of stored names that keeps two
// entries from one name, and the records of the files that stay out. Apart
// from the save, which reads and writes what these list.
#include <algorithm>
#include <utility>

#include "common/error.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "zip/zip_archive.h"

namespace teishutsu {
namespace {

const char* const kDirectoryDoesNotExist = "Directory does not exist";

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

bool IsAdmitted(std::uint32_t attributes, std::uint32_t searchAttributes) {
    // As a directory search does: plain files always, hidden, system and
    // folder entries only when asked for.
    const std::uint32_t special = attributes & (attr::kHidden | attr::kSystem | attr::kDirectory);
    return (special & ~searchAttributes) == 0;
}

}  // namespace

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
    // The base directory itself, when there is one: AddFile runs for every
    // file of a folder, and WorkingFolder gives a copy.
    entry.sourcePath = settings_.baseDirectory.empty()
                           ? zip::ExpandPath(name, WorkingFolder())
                           : zip::ExpandPath(name, settings_.baseDirectory);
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
}  // namespace teishutsu
