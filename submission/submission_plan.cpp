#include "submission/submission_plan.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "common/archive_limits.h"
#include "common/part_count.h"
#include "platform/cp932.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"
#include "submission/practical_files.h"

namespace teishutsu {
namespace {

// A path of the plan's arena as its folder's number and its own name: the
// same source planned twice has the same key.
using SourceKey = std::pair<std::uint32_t, std::string_view>;
struct SourceKeyHash {
    std::size_t operator()(const SourceKey& key) const {
        return std::hash<std::string_view>()(key.second) * 31 + key.first;
    }
};

}  // namespace

SubmissionPlan SubmissionPlan::Make(const ProgramFolder& folder, KitIniReader& ini,
                                    std::int32_t partCount, const SubmissionPlanOptions& options,
                                    const Clock& clock) {
    SubmissionPlan plan(folder, options);
    std::vector<SubmissionRefusal> kitFiles;
    std::vector<TreeItem> problems;
    const Text system = folder.Join("system\\");
    const auto addKitFile = [&](const Text& name) {
        const Text path = system + name;
        const std::optional<std::string> native = NativePath(path);
        if (!native) return;
        switch (KitFileStateOf(folder.path, path)) {
            case KitFileState::kMissing:
                // A link that leads out of the kit is no file of the kit
                // (it once put /etc/shadow into the archive as system.ini).
                return;
            case KitFileState::kNotRegular:
                // In a kit file's place it would leave the file out unseen.
                kitFiles.push_back({.kind = SubmissionRefusal::Kind::kKitFileNotRegular,
                                    .nativePath = *native,
                                    .nativeRelativePath = plan.BelowFolder(*native)});
                return;
            case KitFileState::kRead:
            case KitFileState::kTooLarge:
            case KitFileState::kUnreadable:
                break;  // the writer reads it, or says why it cannot
        }
        plan.Add(system, name, *native, kUnknownSize, false, 0);
    };

    for (const char* name : {"system.ini", "shiken.ini", "log.txt"}) addKitFile(name);
    const Text practical = Sjis("実技用") + "\\";
    Text entryName;
    for (std::int32_t n = 1; n <= partCount; ++n) {
        const Text part = std::to_string(n) + "\\";
        const Text kind =
            ini.Read("system\\" + part + "setup.ini", Sjis("基本情報"), Sjis("試験区分"));
        if (kind == "1") {
            addKitFile(part + "a.csv");
        } else {
            CollectPracticalFiles(
                folder,
                [&](TreeItem& item) {
                    entryName.assign(practical).append(item.relativePath);
                    plan.Add(folder.path, entryName, item.nativePath, item.sizeBytes, true,
                             item.attributes);
                },
                problems, clock,
                options.logPracticalFiles ? PracticalFileLog::kEachFile : PracticalFileLog::kNone);
        }
        for (const char* name : {"log.txt", "cpu.txt"}) addKitFile(part + name);
    }

    plan.refusals_ = std::move(kitFiles);
    std::unordered_set<std::string> named;
    for (TreeItem& item : problems) {
        // Collected again for each practical part: named once.
        if (!named.insert(item.nativePath).second) continue;
        plan.refusals_.push_back(
            {.kind = SubmissionRefusal::Kind::kPracticalItem, .item = std::move(item)});
    }
    plan.RefuseLimits();
    if (options.openEachFile) plan.RefuseUnreadable();
    return plan;
}

void SubmissionPlan::Add(const Text& baseDirectory, std::string_view name,
                         std::string_view nativePath, std::uint64_t sizeBytes, bool listed,
                         std::uint32_t attributes) {
    const auto base = static_cast<std::size_t>(
        std::find(bases_.begin(), bases_.end(), baseDirectory) - bases_.begin());
    if (base == bases_.size()) bases_.push_back(baseDirectory);
    files_.push_back({names_.Add(name), paths_.Add(nativePath, '/'), sizeBytes,
                      static_cast<std::uint8_t>(base), listed,
                      static_cast<std::uint16_t>(attributes)});
}

std::uint64_t SubmissionPlan::SizeOf(const File& file) const {
    return file.sizeBytes != kUnknownSize ? file.sizeBytes
                                          : NativeFileSizeBytes(NativePathOf(file)).value_or(0);
}

std::string SubmissionPlan::BelowFolder(const std::string& nativePath) const {
    const auto root = NativePath(folder_->path);
    return root && nativePath.starts_with(*root) ? nativePath.substr(root->size()) : nativePath;
}

std::uint64_t SubmissionPlan::SizeBytes() const {
    std::uint64_t sizeBytes = 0;
    std::unordered_set<SourceKey, SourceKeyHash> seen;
    for (const File& file : files_) {
        if (!seen.emplace(file.nativePath.folder, paths_.Leaf(file.nativePath)).second) continue;
        sizeBytes += SizeOf(file);
    }
    return sizeBytes;
}

// What the archive's format certainly cannot hold, known from the plan:
// refused before a save that writes until it fails.
void SubmissionPlan::RefuseLimits() {
    std::uint64_t entryCount = 0;
    std::unordered_set<std::string_view> names;
    for (const File& file : files_) {
        // A name planned again (the practical folder of a second practical
        // part) is skipped by the writer.
        if (!names.insert(NameOf(file)).second) continue;
        ++entryCount;
        if (!IsTooLargeToArchive(SizeOf(file))) continue;
        const std::string native = NativePathOf(file);
        refusals_.push_back({.kind = SubmissionRefusal::Kind::kFileTooLarge,
                             .nativePath = native,
                             .nativeRelativePath = BelowFolder(native)});
    }
    entryCount_ = entryCount;
    if (entryCount > kMaxArchiveEntries) {
        refusals_.push_back(
            {.kind = SubmissionRefusal::Kind::kTooManyEntries, .entryCount = entryCount});
    }
}

// Opened as the writer opens its sources, so that a file its user may not
// read (mode 000, another user's) is named before the exam, not at its end.
void SubmissionPlan::RefuseUnreadable() {
    std::unordered_set<SourceKey, SourceKeyHash> seen;
    for (const File& file : files_) {
        if (!seen.emplace(file.nativePath.folder, paths_.Leaf(file.nativePath)).second) continue;
        const std::string native = NativePathOf(file);
        if (FileHandle::OpenNative(native, FileHandle::Mode::kRead).IsOpen()) continue;
        const int error = errno;
        if (error == ENOENT) continue;  // gone since the walk: nothing to read, nothing lost
        refusals_.push_back({.kind = SubmissionRefusal::Kind::kFileUnreadable,
                             .nativePath = native,
                             .nativeRelativePath = BelowFolder(native),
                             .systemError = error});
    }
}

void SubmissionPlan::Release() {
    files_ = {};
    names_.Clear();
    paths_.Clear();
}

SubmissionPlanFindings CheckSubmissionPlan(const ProgramFolder& folder) {
    KitIniReader ini(folder);
    const SubmissionPlan plan =
        SubmissionPlan::Make(folder, ini, ReadPartCountSetting(ini).parts,
                             {.logPracticalFiles = false, .openEachFile = true});
    return {plan.refusals(), plan.entryCount(), plan.SizeBytes()};
}

}  // namespace teishutsu
