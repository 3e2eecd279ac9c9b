// How far a build has come, in the units SubmissionProgress reports: the
// build's four parts budgeted from the plan and weighed by their cost. Apart
// from the build itself, which only tells it what was done.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "submission/submission_package.h"
#include "zip/zip_archive.h"

namespace teishutsu::submission {

// The work of a build, for SubmissionProgress, in four parts budgeted from
// the planned files' size alone, so that the total is known before the
// first byte is written:
//
//  - the first reading, compressing and encrypting of every source;
//  - settling its stored form: nothing more when the deflated form is kept,
//    a second reading from the disk when a file that does not compress
//    (pictures, PDFs, office files) is stored. The budget assumes every
//    file might be, and a file that deflates settles its share at once;
//  - the sync, by the archive's bytes, at most the planned size (and some
//    headers) since a file never grows by more than storing it;
//  - the read-back, by the bytes decoded.
//
// Each part counts its bytes up to its budget (a file that grew since the
// plan, or was read again because it changed, cannot take the bar past the
// part) and, once it is over, the rest of its budget at once (a file that
// failed, the archive smaller than its sources). The whole total is
// reported only once the file has its final name.
//
// The weights are each part's cost per byte, taken from whole builds
// (bench/build_progress_curve.cpp, release build, 15 cores, page cache warm):
// 1.4 GB of random bytes (photo-like answers) spent 11.9 s reading and
// compressing, of which storing again took some 4% of the threads' time,
// 0.27 s syncing and 0.7 s reading back; 300 MB of table text 3.05 s, 0.01 s
// and 0.25 s. That gives 100 : 4 : 2 : 6 to 8. The sync's figure is that of
// this machine's virtual disk; a field report had 1.5 GB take about as long
// to sync and read back as to write, on a real disk. The sync is weighed as
// a disk writing some four times as fast as the compression reads (an SSD):
// on a fast disk that part of the bar passes quickly, on a slow stick it
// moves slowly, piece by piece, but it moves.
class ProgressCounter {
  public:
    enum Part { kFirstReading, kSettling, kSync, kReadBack, kPartCount };

    explicit ProgressCounter(const SubmissionProgress& report) : report_(report) {}

    void Plan(std::uint64_t filesBytes) {
        for (std::size_t part = 0; part < kPartCount; ++part) {
            budgetBytes_[part] = filesBytes;
            doneBytes_[part] = 0;
        }
        Report();
    }
    void Add(Part part, std::uint64_t bytes) {
        doneBytes_[part] = std::min(budgetBytes_[part], doneBytes_[part] + bytes);
        Report();
    }
    // Everything up to and including `part` is done.
    void CompleteUpTo(Part part) {
        for (std::size_t earlier = 0; earlier <= static_cast<std::size_t>(part); ++earlier) {
            doneBytes_[earlier] = budgetBytes_[earlier];
        }
        Report();
    }
    // The file has its final name: the only report of the whole total.
    void Finish() {
        CompleteUpTo(kReadBack);
        finished_ = true;
        Report();
    }
    void Enter(BuildPhase phase) {
        phase_ = phase;
        Report();
    }
    bool wanted() const { return static_cast<bool>(report_); }

    // The writer's report of its work, counted into the parts above.
    void CountSaveWork(SaveWork work, std::uint64_t bytes) {
        switch (work) {
            case SaveWork::kRead:
                Add(kFirstReading, bytes);
                return;
            case SaveWork::kSettled:
                Add(kSettling, bytes);
                return;
            case SaveWork::kSyncing:
                phase_ = BuildPhase::kWriting;
                CompleteUpTo(kSettling);
                return;
            case SaveWork::kSynced:
                Add(kSync, bytes);
                return;
        }
    }

  private:
    static constexpr std::array<std::uint64_t, kPartCount> kWeights = {100, 5, 25, 8};

    void Report() const {
        if (!report_) return;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        for (std::size_t part = 0; part < kPartCount; ++part) {
            done += kWeights[part] * doneBytes_[part];
            total += kWeights[part] * budgetBytes_[part];
        }
        // The last unit stands for the hand-over (the final name and the
        // flushes after it), which has no bytes of its own.
        if (!finished_ && done == total && total > 0) --done;
        report_(phase_, done, total);
    }

    const SubmissionProgress& report_;
    BuildPhase phase_ = BuildPhase::kCompressing;
    bool finished_ = false;
    std::array<std::uint64_t, kPartCount> budgetBytes_{};
    std::array<std::uint64_t, kPartCount> doneBytes_{};
};

}  // namespace teishutsu::submission
