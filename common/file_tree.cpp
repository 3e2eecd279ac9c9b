/*
 * Walks a folder tree depth first and hands a visitor its files, plus every entry that cannot be
 * taken, each with a state saying why. WalkFileTree checks the root and starts a TreeWalk, whose
 * Folder method lists one folder, sorts it, groups clashing names, lets Examine judge each entry,
 * then either visits the entry or recurses into it. A folder that is entered is not visited itself
 * unless its listing reported an error, so an empty one leaves no trace. The stack of open folders
 * is the state the recursion shares, and it is what stops link loops.
 */
#include "common/file_tree.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/native_name.h"
#include "common/utf8.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/unicode_name.h"

namespace teishutsu {
namespace {

// Here kFile means only that the name raises no objection; Examine goes on to its other checks on
// that answer.
TreeItemState StateOfName(NameProblem problem) {
    switch (problem) {
        case NameProblem::kNoShiftJisForm:
            return TreeItemState::kNoShiftJisName;
        case NameProblem::kWindowsCharacter:
            return TreeItemState::kWindowsCharacter;
        case NameProblem::kWindowsName:
            return TreeItemState::kWindowsName;
        case NameProblem::kNone:
            break;
    }
    return TreeItemState::kFile;
}

// An inode number is unique only within its device, so both are compared. Two paths that reach one
// folder through a link give the same pair.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<std::u16string> NtfsKey(const std::string& name);

// The order of NtfsNameLess, with each name's key made once rather than at
// every comparison: a folder of n names is sorted with n keys, not n log n.
bool KeyedNtfsLess(const std::optional<std::u16string>& leftKey, const std::string& left,
                   const std::optional<std::u16string>& rightKey, const std::string& right) {
    // Names with a key sort before names without one. Equal keys, as for "A" and "a", fall through
    // to the byte comparison, which puts "A" (0x41) first, so different names never tie and the
    // order does not depend on how the folder was listed.
    if (leftKey.has_value() != rightKey.has_value()) return leftKey.has_value();
    if (leftKey && *leftKey != *rightKey) return *leftKey < *rightKey;
    return left < right;
}

void SortInNtfsOrder(std::vector<DirectoryEntry>& entries) {
    std::vector<std::optional<std::u16string>> keys;
    keys.reserve(entries.size());
    for (const DirectoryEntry& entry : entries) keys.push_back(NtfsKey(entry.nativeName));
    // Indices are sorted instead of entries, because keys[i] belongs to entries[i] only while the
    // entries stay in place. They are moved once, after the order is settled.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return KeyedNtfsLess(keys[a], entries[a].nativeName, keys[b], entries[b].nativeName);
    });
    std::vector<DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

// One walk below one root. It keeps a reference to the visitor, which must outlive it.
class TreeWalk {
  public:
    TreeWalk(std::string boundary, const TreeItemVisitor& visit)
        : boundary_(std::move(boundary)), visit_(visit) {}

    void Root(const std::string& nativeRoot, FileIdentity identity) {
        // The root counts as open too, so a link deeper down that leads back to it is caught as a
        // loop.
        folders_.push_back(identity);
        std::string root = nativeRoot;
        if (root.back() != '/') root += '/';
        Folder(root, {}, {});
    }

  private:
    // `nativeFolder` ends in "/"; the relative forms end in a separator or
    // are empty for the root.
    void Folder(const std::string& nativeFolder, const Text& kitRelative,
                const std::string& nativeRelative) {
        DirectoryListing listing = ReadDirectory(nativeFolder);
        SortInNtfsOrder(listing.entries);
        if (listing.systemError != 0) {
            TreeItem item = FolderItem(nativeFolder, kitRelative, nativeRelative);
            item.state = listing.systemError == ENAMETOOLONG ? TreeItemState::kPathTooLong
                                                             : TreeItemState::kFolderUnreadable;
            item.systemError = listing.systemError;
            visit_(item);
            // A listing that failed partway is reported as a folder problem, and the entries read
            // before the failure are still walked.
            if (listing.entries.empty()) return;
        }

        // Keyed by the form the receiving side compares names in, so that
        // "memo" and "memo.", "Ａ.txt" and "ａ.txt", 〜 and ～ meet.
        std::vector<std::string> forms(listing.entries.size());
        // The keys are views into the strings of `forms`. That vector has its full size from the
        // start and no form changes once its view is taken; growing it here would leave the keys
        // dangling.
        std::unordered_map<std::string_view, std::vector<std::size_t>> sameForm;
        for (std::size_t i = 0; i < listing.entries.size(); ++i) {
            const DirectoryEntry& entry = listing.entries[i];
            if (!entry.hasKitName) continue;
            forms[i] = ReceivingSideForm(entry.name);
            sameForm[forms[i]].push_back(i);
        }

        for (std::size_t i = 0; i < listing.entries.size(); ++i) {
            const DirectoryEntry& entry = listing.entries[i];
            TreeItem item;
            item.nativePath = nativeFolder + entry.nativeName;
            // The listing converted the name already; only a name without a
            // CP932 form needs its "?" stand-ins.
            item.relativePath =
                kitRelative +
                (entry.hasKitName ? entry.name : DisplayFormsOf(entry.nativeName).cp932);
            item.nativeRelativePath = nativeRelative + entry.nativeName;
            item.attributes = entry.attributes;
            item.sizeBytes = entry.sizeBytes;
            item.systemError = entry.systemError;
            item.isFolder = entry.kind == EntryKind::kFolder;
            item.state = Examine(entry, item);
            // A clash is reported only for an entry with no problem of its own. The groups were
            // built from all entries with a kit name, so the twin named here may itself carry
            // another state.
            if (item.state == TreeItemState::kFile && entry.hasKitName) {
                const std::vector<std::size_t>& same = sameForm[forms[i]];
                if (same.size() > 1) {
                    item.state = TreeItemState::kSameKitName;
                    // The first of a group names the second, and the others name the first: with
                    // indices 2, 5 and 7, entry 2 points to 5, while 5 and 7 point to 2.
                    item.otherNativeName = listing.entries[same[same[0] == i ? 1 : 0]].nativeName;
                }
            }
            // Tested after the clash check, so a folder whose name clashes is visited as a problem
            // and its contents are not walked.
            if (item.state == TreeItemState::kFile && item.isFolder) {
                folders_.push_back({entry.device, entry.inode});
                Folder(item.nativePath + "/", item.relativePath + "\\",
                       item.nativeRelativePath + "/");
                // Popped once the subtree is done, so that a later link to this folder from beside
                // it is not taken for a loop.
                folders_.pop_back();
                continue;
            }
            // The visitor may move the item away; nothing reads it afterwards.
            visit_(item);
        }
    }

    // Gives the first problem found, the name before the kind, the kind before the link target.
    // Returns kFile for a usable folder as well; the caller tells them apart by isFolder.
    TreeItemState Examine(const DirectoryEntry& entry, const TreeItem& item) const {
        const TreeItemState byName = StateOfName(ProblemOfName(entry.nativeName));
        if (byName != TreeItemState::kFile) return byName;
        switch (entry.kind) {
            case EntryKind::kUnknown:
                return TreeItemState::kUnreadable;
            case EntryKind::kDanglingLink:
                return TreeItemState::kDanglingLink;
            case EntryKind::kSpecial:
                return TreeItemState::kNotAFile;
            case EntryKind::kFolder:
            case EntryKind::kFile:
                break;
        }
        // Only a link can lead out: any other entry lies in the folder being listed, which has
        // passed this test itself or was reached from one that did.
        if (entry.isLink && !IsNativePathWithin(item.nativePath, boundary_)) {
            return TreeItemState::kLinkOutside;
        }
        if (entry.kind == EntryKind::kFolder) {
            // Only ancestors are compared. In a/b, a link to a is a loop, but a link to a's
            // sibling c is followed, and c's files then appear under both paths.
            for (const FileIdentity& open : folders_) {
                if (open == FileIdentity{entry.device, entry.inode}) {
                    return TreeItemState::kLinkLoop;
                }
            }
            return TreeItemState::kFile;
        }
        // Asked of files only; for a folder, the listing itself reports ENAMETOOLONG.
        if (IsNativePathTooLong(item.nativePath)) return TreeItemState::kPathTooLong;
        return TreeItemState::kFile;
    }

    static TreeItem FolderItem(const std::string& nativeFolder, const Text& kitRelative,
                               const std::string& nativeRelative) {
        TreeItem item;
        item.isFolder = true;
        // Each form loses exactly its last byte, the separator that Root or Folder appended, so a
        // multibyte CP932 character before it stays whole.
        item.nativePath = nativeFolder.substr(0, nativeFolder.size() - 1);
        item.relativePath =
            kitRelative.empty() ? Text() : kitRelative.substr(0, kitRelative.size() - 1);
        item.nativeRelativePath = nativeRelative.empty()
                                      ? std::string()
                                      : nativeRelative.substr(0, nativeRelative.size() - 1);
        item.attributes = attr::kDirectory;
        return item;
    }

    std::string boundary_;
    const TreeItemVisitor& visit_;
    // The folders being listed, from the root down: a link back to one of
    // them would never end.
    std::vector<FileIdentity> folders_;
};

// The UTF-16 code units of the name's upper-case form; nothing for a name
// that is not well-formed UTF-8.
std::optional<std::u16string> NtfsKey(const std::string& name) {
    const std::optional<std::string> upper = SimpleUpperCase(name);
    if (!upper) return std::nullopt;
    std::u16string key;
    for (std::size_t i = 0; i < upper->size();) {
        const auto character = DecodeUtf8At(*upper, i);
        if (!character) return std::nullopt;
        char32_t code = character->code;
        // Characters beyond U+FFFF become surrogate pairs: U+20BB7 gives D842 DFB7. Comparing
        // units thus places it before the full-width U+FF5E, where comparing code points would
        // place it after.
        if (code >= 0x10000) {
            code -= 0x10000;
            key += static_cast<char16_t>(0xD800 + (code >> 10));
            key += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            key += static_cast<char16_t>(code);
        }
        i += character->lengthBytes;
    }
    return key;
}

}  // namespace

// Empty for kFile. The switch has no default, so a compiler can warn when a new state lacks its
// text.
Text ProblemText(TreeItemState state) {
    switch (state) {
        case TreeItemState::kFile:
            break;
        case TreeItemState::kNoShiftJisName:
        case TreeItemState::kWindowsCharacter:
            return Sjis("名前に使用できない文字があります。名前を変更してください");
        case TreeItemState::kWindowsName:
            return Sjis(
                "Windowsでは使えない名前です（空白やピリオドで終わる名前、CON・NUL・COM1などの名前"
                "）。"
                "名前を変更してください");
        case TreeItemState::kSameKitName:
            return Sjis("同じ名前とみなされるファイルがほかにあります。名前を変更してください");
        case TreeItemState::kNotAFile:
            return Sjis("ファイルではないため保存できません。移動するか削除してください");
        case TreeItemState::kFolderUnreadable:
            return Sjis("フォルダーを開けません。アクセス権を確認してください");
        case TreeItemState::kPathTooLong:
            return Sjis("場所を示すパスが長すぎます。フォルダーの階層を浅くしてください");
        case TreeItemState::kLinkOutside:
            return Sjis(
                "試験のフォルダーの外を指すリンクです。リンク先をコピーして保存してください");
        case TreeItemState::kLinkLoop:
            return Sjis("自分を含むフォルダーへのリンクです。リンクを削除してください");
        case TreeItemState::kDanglingLink:
            return Sjis("リンク先がありません");
        case TreeItemState::kUnreadable:
            return Sjis("ファイルの情報を読み取れません。アクセス権を確認してください");
    }
    return {};
}

bool NtfsNameLess(const std::string& left, const std::string& right) {
    return KeyedNtfsLess(NtfsKey(left), left, NtfsKey(right), right);
}

// Collects the items in visiting order, moving each out of the walk.
std::vector<TreeItem> WalkFileTree(const std::string& nativeRoot,
                                   const std::string& nativeBoundary) {
    std::vector<TreeItem> items;
    WalkFileTree(nativeRoot, nativeBoundary,
                 [&](TreeItem& item) { items.push_back(std::move(item)); });
    return items;
}

void WalkFileTree(const std::string& nativeRoot, const std::string& nativeBoundary,
                  const TreeItemVisitor& visit) {
    const std::optional<FileHandle::Info> info = NativeFileInfo(nativeRoot);
    if (!info) {
        // A root that does not exist yields no item at all, unlike one that exists but cannot be
        // examined, which is reported as a single folder item.
        if (errno == ENOENT || errno == ENOTDIR) return;
        TreeItem item;
        item.isFolder = true;
        item.nativePath = nativeRoot;
        item.state =
            errno == ENAMETOOLONG ? TreeItemState::kPathTooLong : TreeItemState::kFolderUnreadable;
        item.systemError = errno;
        visit(item);
        return;
    }
    if (!info->isFolder) return;
    // Without a boundary the root is its own limit, so links may point only to places inside it.
    const std::string boundary = nativeBoundary.empty() ? nativeRoot : nativeBoundary;
    // The root is tested here because Examine sees only entries below it.
    if (!IsNativePathWithin(nativeRoot, boundary)) {
        TreeItem item;
        item.isFolder = true;
        item.nativePath = nativeRoot;
        item.state = TreeItemState::kLinkOutside;
        visit(item);
        return;
    }
    TreeWalk walk(boundary, visit);
    walk.Root(nativeRoot, {info->device, info->inode});
}

}  // namespace teishutsu
