// The entries of an open archive, kept compactly: tens of thousands of
// answer files must fit in a few megabytes. Each entry is its fixed fields
// and the places of its texts in one arena; the rare extra field or comment
// of an entry read from a file sits in a side list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_arena.h"
#include "platform/text.h"
#include "zip/zip_entry.h"

namespace teishutsu::zip {

class ZipEntryTable {
  public:
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    // `nameHash` is kept beside the entry for the name index.
    void Add(const ZipEntry& entry, std::uint32_t nameHash);
    // The whole entry, its texts copied out.
    ZipEntry At(std::size_t index) const;
    // The same into `entry`, whose strings keep their storage: for a thread
    // that takes entries one after another.
    void CopyTo(std::size_t index, ZipEntry& entry) const;

    // Entries are never added or removed while these are in use, so threads
    // may work on different entries at once.
    ZipEntryFields& Fields(std::size_t index) { return rows_[index].fields; }
    const ZipEntryFields& Fields(std::size_t index) const { return rows_[index].fields; }
    std::uint32_t NameHash(std::size_t index) const { return rows_[index].nameHash; }
    std::string_view StoredName(std::size_t index) const {
        return texts_.View(rows_[index].storedName);
    }
    Text SourcePath(std::size_t index) const;
    std::string NativeSourcePath(std::size_t index) const {
        return nativePaths_.Path(rows_[index].nativeSourcePath);
    }

    std::string_view ExtraField(std::size_t index) const {
        const std::uint32_t extras = rows_[index].extras;
        return extras == kNoExtras ? std::string_view() : extras_[extras].first;
    }
    std::string_view Comment(std::size_t index) const {
        const std::uint32_t extras = rows_[index].extras;
        return extras == kNoExtras ? std::string_view() : extras_[extras].second;
    }

    // Drops the entries marked kDelete, keeping the order of the others.
    void RemoveDeleted();

  private:
    static constexpr std::uint32_t kNoExtras = UINT32_MAX;
    // A source path that is one of a few folders followed by the stored
    // name, as nearly every added one is, keeps only the folder's number.
    static constexpr std::uint8_t kOwnSourceText = UINT8_MAX;
    static constexpr std::size_t kMaxSourceFolders = 16;
    struct Row {
        ZipEntryFields fields;
        std::uint8_t sourceFolder = kOwnSourceText;
        std::uint32_t nameHash = 0;
        std::uint32_t extras = kNoExtras;
        TextArena::Ref storedName;
        TextArena::Ref sourcePath;  // kOwnSourceText: the whole path
        FolderPathArena::Ref nativeSourcePath;
    };
    // A deque grows in blocks: no reallocation that holds the old and the
    // new list at once.
    std::deque<Row> rows_;
    TextArena texts_;
    FolderPathArena nativePaths_;
    std::vector<std::pair<std::string, std::string>> extras_;  // extra field, comment
    std::vector<Text> sourceFolders_;
};

}  // namespace teishutsu::zip
