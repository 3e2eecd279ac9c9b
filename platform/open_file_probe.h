// Is a file held open by another process? On Windows the survey asks by
// opening the file with no sharing allowed: the open fails while an office
// application has the document open. POSIX has no such open, so the question
// is answered from what the kernel and the office programs leave behind:
//
//  - a write lease (fcntl F_SETLEASE F_WRLCK) is granted only while no other
//    descriptor of the file is open anywhere, for reading or writing; the
//    probe's own read-only descriptor does not count against it;
//  - LibreOffice writes ".~lock.<name>#" and Office (under Wine too) writes
//    "~$<name>" beside a document it has open. A crashed or killed suite
//    leaves them behind, so the probe only reports them; the caller decides
//    whether they count (answers/answer_survey.h);
//  - where the kernel refuses leases (a file another user owns without
//    CAP_LEASE, a file system without lease support, leases switched off),
//    the descriptors of every other process are looked up in /proc/*/fd.
//    That look is taken once per batch, so its cost does not grow with the
//    number of files.
//
// A file costs five system calls (open, two fcntl, fstat, close) beside its
// folder's, which is opened and read once per batch for its lock files.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

enum class FileHold {
    kFree,           // an exclusive open would succeed now
    kHeldElsewhere,  // another process holds the file open
    kCannotOpen,     // missing, not a regular file, or not readable by this process
};

// What the exclusive open of one file tells.
struct ProbedFile {
    FileHold hold = FileHold::kCannotOpen;
    // The last-write time in local time, whole seconds, read from the file
    // while it was open; set whenever `hold` is kFree.
    std::optional<LocalTime> lastWrite;
    // An office lock file beside the file names it.
    bool officeLockFile = false;
};

class OpenFileProbe {
  public:
    virtual ~OpenFileProbe() = default;

    // One answer per path (native paths, as the file system gave the names),
    // in the order given. The probe holds no descriptor of any of the files
    // when it returns.
    virtual std::vector<ProbedFile> Examine(const std::vector<std::string>& nativePaths) const = 0;

    // The hold of one file named by its kit path.
    FileHold ProbeOne(const Text& kitPath) const;
};

// The real probe.
class SystemOpenFileProbe final : public OpenFileProbe {
  public:
    enum class Method {
        kLeaseFirst,       // leases, and the /proc look where they are refused
        kProcessScanOnly,  // the /proc look alone (tests of the fallback)
    };

    // Taking a lease makes the kernel signal this process (SIGIO) when
    // another process opens the file during the few microseconds the lease
    // is held. SIGIO would end the program, so the first probe made sets it
    // to be ignored unless the program has a handler of its own for it.
    explicit SystemOpenFileProbe(Method method = Method::kLeaseFirst);

    std::vector<ProbedFile> Examine(const std::vector<std::string>& nativePaths) const override;

  private:
    Method method_;
};

// A probe for tests and screens: every path answers kFree with the file's
// time when the file exists and kCannotOpen when it does not, unless a hold
// was set for it. Paths are set by kit path and asked by native path.
class FakeOpenFileProbe final : public OpenFileProbe {
  public:
    void Set(const Text& kitPath, FileHold hold);
    void Clear(const Text& kitPath);
    // The file answers as free, with an office lock file beside it.
    void SetOfficeLockFile(const Text& kitPath);

    std::vector<ProbedFile> Examine(const std::vector<std::string>& nativePaths) const override;

    // How many paths were asked about, over the life of the probe.
    std::size_t probedPathCount() const { return probedPathCount_; }

  private:
    std::unordered_map<std::string, FileHold> holds_;
    std::unordered_set<std::string> lockFiles_;
    mutable std::size_t probedPathCount_ = 0;
};

}  // namespace teishutsu
