// What stops the package step before it writes anything, each naming what
// it is about. The package step's plan (submission/submission_plan.h) makes
// them; the build refuses with the first, and the proctor's check lists
// every one, so that whatever the build would refuse is said before the
// exam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_tree.h"

namespace teishutsu {

struct SubmissionRefusal {
    enum class Kind {
        kKitFileNotRegular,  // a kit file the design names is a FIFO, a device, a folder
        kPracticalItem,      // something of the practical folder that cannot go in: `item`
        kFileTooLarge,       // a file of 4 GiB or more
        kTooManyEntries,     // more entries than the archive can hold: `entryCount`
        kFileUnreadable,     // a planned file its user cannot open: `systemError`
    };
    Kind kind = Kind::kPracticalItem;
    // kPracticalItem: the item as the walk found it (its state says what
    // is wrong).
    TreeItem item = {};
    // The full native path of the file (kKitFileNotRegular, kFileTooLarge,
    // kFileUnreadable), and the same below the program folder with "/"
    // between the folders, as the examinee's file manager shows it.
    std::string nativePath = {};
    std::string nativeRelativePath = {};
    std::uint64_t entryCount = 0;
    int systemError = 0;  // errno of the open that failed
};

// What the proctor's check learns from the plan.
struct SubmissionPlanFindings {
    std::vector<SubmissionRefusal> refusals;
    std::uint64_t entryCount = 0;  // the entries the archive would have
    std::uint64_t fileBytes = 0;   // the planned files' sizes added up, before compression
};

}  // namespace teishutsu
