// The submission file: the kit's configuration, the logs and the answer files
// in one encrypted archive, written as system\temp.zip and renamed to its
// final ".jkp" name in the program folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/coded_message.h"
#include "common/kit_ini.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace teishutsu {

class ZipWriter;

// What one build gave: the final file name without folder, or an empty name
// and the text of the error that stopped it (CP932, never holding the password).
struct SubmissionResult {
    Text fileName;
    Text errorText;
    // The same error in UTF-8 with the names it gives as they are on disk,
    // for the screen (Error::displayText).
    std::string errorDisplayText = {};
    bool succeeded() const { return !fileName.empty(); }
};

// The phases of a build, in their order, as a progress display names them.
enum class BuildPhase {
    kCompressing,  // the planned files read, compressed and encrypted into the archive
    kWriting,      // the archive flushed to the disk
    kChecking,     // the archive read back, decrypted and inflated
};

// How far a build has come, for a progress display: `doneUnits` of
// `totalUnits` units of work, in the phase under way. The units weigh each
// phase by what it costs (submission_package.cpp says how); `totalUnits` is
// fixed once the plan is made and the first call comes then, with 0 done and
// before anything is written. `doneUnits` never falls and never exceeds the
// total, and reaches it only once the file has its final name. Every call
// comes from the thread that runs the build, at most every few milliseconds
// while it reads.
using SubmissionProgress =
    std::function<void(BuildPhase phase, std::uint64_t doneUnits, std::uint64_t totalUnits)>;

// Builds the submission file with `writer` from the kit in `folder`. The venue
// code and examinee number are the two entry fields as typed. Raises nothing.
//
// The file is encrypted with the password of the program settings; without
// one the build fails before anything is written. It fails too, with a
// detail naming them, when something in the practical folder cannot be
// stored as it is (a name the kit cannot hold, a link out of the kit, a
// FIFO, a folder that cannot be listed; before anything is written), or
// when any planned file did not make it into the archive. A file another
// program holds open is read and stored like any other. A
// ".jkp" name is only given to a file that was read back, decrypted and
// inflated to what was written, and flushed to the disk. After a failure no
// ".jkp" file exists and system\temp.zip is gone, except when only the
// final rename failed: then the complete archive stays there. A leftover
// system\temp.zip of an earlier build is removed before a new one is made.
// `progress`, if set, follows the build as described at SubmissionProgress.
SubmissionResult AssembleSubmissionFile(ZipWriter& writer, const ProgramFolder& folder,
                                        const Text& venueCode, const Text& examineeNumber,
                                        const Clock& clock = SystemClock(),
                                        const SubmissionProgress& progress = {});

// The window the message box of a failed build is shown over, handed on
// to the presenter as its owner (the screens give their window through
// MessageOwner); none by default. A type of its own, so that nothing else
// passes for it.
struct SubmissionMessageOwner {
    void* window = nullptr;
};

// The file name of `result`; after a failure, first shows the coded message
// "E11圧縮エラー" with the error text as its detail, and returns empty.
Text ReportSubmissionResult(const SubmissionResult& result, MessagePresenter& presenter,
                            SubmissionMessageOwner owner);

// AssembleSubmissionFile, and on failure the coded message "E11圧縮エラー" with
// the error text as its detail. Returns the file name, or empty after a failure.
Text BuildSubmissionFile(ZipWriter& writer, const ProgramFolder& folder, const Text& venueCode,
                         const Text& examineeNumber, MessagePresenter& presenter,
                         SubmissionMessageOwner owner, const Clock& clock = SystemClock());

}  // namespace teishutsu
