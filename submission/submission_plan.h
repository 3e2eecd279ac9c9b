// The package step's plan: which file goes in under which name, from which
// base directory, read from which native path, in the order the files are
// added, and everything that stops the build before anything is written.
// The build and the proctor's check both make it here: whatever the build
// would refuse, the check has listed first.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_arena.h"
#include "common/kit_ini.h"
#include "common/kit_ini_reader.h"
#include "common/submission_refusal.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

struct SubmissionPlanOptions {
    // The build logs each file of the practical folder it meets (the log
    // it stores then names them); the proctor's check changes nothing.
    bool logPracticalFiles = true;
    // Opens every planned file for reading, as the writer will, and refuses
    // those the user who runs this cannot open. The build leaves this to
    // the writer, which names every file it could not read.
    bool openEachFile = false;
};

class SubmissionPlan {
  public:
    // One AddFile call, its texts in the plan's arenas: a plan of tens of
    // thousands of files stays a few megabytes.
    struct File {
        TextArena::Ref name;              // relative to the base directory: the entry's name
        FolderPathArena::Ref nativePath;  // where the data is read from
        // As the walk found it; kUnknownSize for the kit's own files, which
        // the build's log lines still change.
        std::uint64_t sizeBytes = 0;
        std::uint8_t base = 0;  // which base directory, as the writer is given it
        // The attribute word the walk found (at most 16 bits), so that the
        // writer need not look it up again; the kit's own files have none.
        bool listed = false;
        std::uint16_t attributes = 0;
    };
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

    // The plan of the kit in `folder` for parts 1 to `partCount`: the
    // system files that exist, then for each part its answers (a.csv, or
    // the practical folder, collected once per practical part) and its
    // logs. `ini` is the run's reader of the kit's INI files.
    static SubmissionPlan Make(const ProgramFolder& folder, KitIniReader& ini,
                               std::int32_t partCount, const SubmissionPlanOptions& options = {},
                               const Clock& clock = SystemClock());

    const std::deque<File>& files() const { return files_; }
    std::string_view NameOf(const File& file) const { return names_.View(file.name); }
    std::string NativePathOf(const File& file) const { return paths_.Path(file.nativePath); }
    // The same into `path`, whose memory a loop over the files reuses.
    void AssignNativePathOf(const File& file, std::string& path) const {
        paths_.AssignPath(file.nativePath, path);
    }
    const Text& BaseOf(const File& file) const { return bases_[file.base]; }

    // In the order they were met: kit files that are no regular files,
    // the practical folder's items (each native path once), files too
    // large, too many entries, and, when asked, files that cannot be opened.
    const std::vector<SubmissionRefusal>& refusals() const { return refusals_; }

    // The entries the archive would have: each name once.
    std::uint64_t entryCount() const { return entryCount_; }

    // The bytes of the planned files, each source once (the practical
    // folder of several practical parts is read once).
    std::uint64_t SizeBytes() const;

    // The plan's memory, freed once the archive is written.
    void Release();

  private:
    SubmissionPlan(const ProgramFolder& folder, const SubmissionPlanOptions& options)
        : folder_(&folder), options_(options) {}

    void Add(const Text& baseDirectory, std::string_view name, std::string_view nativePath,
             std::uint64_t sizeBytes, bool listed, std::uint32_t attributes);
    void AddKitFile(const Text& baseDirectory, const Text& name);
    std::uint64_t SizeOf(const File& file) const;
    std::string BelowFolder(const std::string& nativePath) const;
    void RefuseLimits();
    void RefuseUnreadable();

    const ProgramFolder* folder_;
    SubmissionPlanOptions options_;
    std::deque<File> files_;
    TextArena names_;
    FolderPathArena paths_;
    std::vector<Text> bases_;
    std::vector<SubmissionRefusal> refusals_;
    std::uint64_t entryCount_ = 0;
};

// The plan of the kit in `folder` as the build would make it (the parts it
// would take, read through one INI reader), with every planned file opened
// for reading as the user who runs this, and nothing logged or written:
// what the proctor's check reports.
SubmissionPlanFindings CheckSubmissionPlan(const ProgramFolder& folder);

}  // namespace teishutsu
