/*
 * Packs entries into rows on the way in and rebuilds them on the way out. Add puts an entry's
 * texts into shared arenas and pushes a row of references; CopyTo and SourcePath follow those
 * references back, joining a shared folder and the stored name where the row says so. Rows
 * therefore depend on the arenas and side lists staying in place.
 */
#include "zip/zip_entry_table.h"

#include <algorithm>

namespace teishutsu::zip {

void ZipEntryTable::Add(const ZipEntry& entry, std::uint32_t nameHash) {
    Row row;
    row.fields = entry;
    row.nameHash = nameHash;
    row.storedName = texts_.Add(entry.storedName);
    const std::string_view source = entry.sourcePath;
    // For "C:\work\a.txt" stored as "a.txt" the folder is "C:\work\", its separator included, so
    // that plain joining restores the path.
    if (!entry.storedName.empty() && source.ends_with(entry.storedName)) {
        const std::string_view folder = source.substr(0, source.size() - entry.storedName.size());
        auto known = std::find(sourceFolders_.begin(), sourceFolders_.end(), folder);
        // With the list full, a new folder is not added and the row keeps its default
        // kOwnSourceText. The limit of 16 also keeps real folder numbers well below that marker,
        // 255.
        if (known == sourceFolders_.end() && sourceFolders_.size() < kMaxSourceFolders) {
            known = sourceFolders_.emplace(sourceFolders_.end(), folder);
        }
        if (known != sourceFolders_.end()) {
            row.sourceFolder = static_cast<std::uint8_t>(known - sourceFolders_.begin());
        }
    }
    if (row.sourceFolder == kOwnSourceText) row.sourcePath = texts_.Add(source);
    row.nativeSourcePath = nativePaths_.Add(entry.nativeSourcePath, '/');
    if (!entry.extraField.empty() || !entry.comment.empty()) {
        row.extras = static_cast<std::uint32_t>(extras_.size());
        extras_.emplace_back(entry.extraField, entry.comment);
    }
    rows_.push_back(row);
}

ZipEntry ZipEntryTable::At(std::size_t index) const {
    ZipEntry entry;
    CopyTo(index, entry);
    return entry;
}

void ZipEntryTable::CopyTo(std::size_t index, ZipEntry& entry) const {
    const Row& row = rows_[index];
    static_cast<ZipEntryFields&>(entry) = row.fields;
    entry.storedName.assign(texts_.View(row.storedName));
    if (row.sourceFolder == kOwnSourceText) {
        entry.sourcePath.assign(texts_.View(row.sourcePath));
    } else {
        entry.sourcePath.assign(sourceFolders_[row.sourceFolder]);
        entry.sourcePath.append(texts_.View(row.storedName));
    }
    nativePaths_.AssignPath(row.nativeSourcePath, entry.nativeSourcePath);
    // Cleared first, since a reused `entry` would otherwise keep the texts of the one before.
    entry.extraField.clear();
    entry.comment.clear();
    if (row.extras != kNoExtras) {
        entry.extraField = extras_[row.extras].first;
        entry.comment = extras_[row.extras].second;
    }
}

Text ZipEntryTable::SourcePath(std::size_t index) const {
    const Row& row = rows_[index];
    if (row.sourceFolder == kOwnSourceText) return Text(texts_.View(row.sourcePath));
    Text path = sourceFolders_[row.sourceFolder];
    path += texts_.View(row.storedName);
    return path;
}

void ZipEntryTable::RemoveDeleted() {
    // Only rows go. Arena texts, extras and folders stay, so the numbers in the remaining rows
    // still hold.
    std::erase_if(rows_,
                  [](const Row& row) { return row.fields.action == ZipEntryAction::kDelete; });
}

}  // namespace teishutsu::zip
