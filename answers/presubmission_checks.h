// The checks that run before the hand-over to the submission file, without
// their message boxes and dialogs: the screen asks these questions, shows
// the message a failed check gives, and stops.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "common/kit_ini.h"
#include "platform/text.h"

namespace teishutsu {

// ---------------------------------------------------------------------------
// Open answer files

enum class BlockingFileKind {
    kNone,
    kHeldOpen,         // an answer file is Unreadable: open elsewhere, or cannot be opened
    kNameWithoutSjis,  // a name below the practical folder the kit cannot hold: rename it
    kNotStorable,      // a link out of the kit, a FIFO, a folder that cannot be listed, ...
};

struct BlockingAnswerFile {
    BlockingFileKind kind = BlockingFileKind::kNone;
    Text path;               // the kit path ("?" where a name has no CP932 form)
    std::string nativePath;  // the native path
};

// The search of CheckOpenFiles. For each practical part from 1 to 部数 (at
// most 5), every answer candidate of the part (the practical folder less
// the part's update_check.ini exclusions, whatever its update time) is read
// with ReadAnswerFileTime; the first Unreadable one, in part and list order,
// is the answer (an office lock file counts while the office runs). Failing
// that, the first item of the practical folder that cannot be stored as it
// is (a name the kit cannot hold first), as soon as there is a practical
// part. kNone when nothing blocks.
BlockingAnswerFile FindBlockingAnswerFile(const ProgramFolder& folder,
                                          const AnswerServices& services);

// The coded message for a finding ("E11…", CP932); empty for kNone. After
// showing it the screen refreshes its survey and stops.
Text BlockingFileMessage(BlockingFileKind kind);

// ---------------------------------------------------------------------------
// What the submission file can hold

// The parts whose files the limits count: 1 to 部数, at most the five slots
// the checks handle.
int ArchiveCheckPartCount(const ProgramFolder& folder);

// What stops the hand-over because the submission file's format could not
// hold it (common/archive_limits.h): more than 65,535 files, or a file of
// 4 GiB or more, named. The detail for the box (CP932), empty when nothing
// does; ArchiveLimitMessage is the box's coded message.
Text FindArchiveLimitProblem(const ProgramFolder& folder);
Text ArchiveLimitMessage();

// ---------------------------------------------------------------------------
// The office application

// The display name of an APP value: "Excel", "Word", "PowerPoint", "Access",
// or empty for any other value.
Text OfficeDisplayName(const Text& app);

// Whether the automation server `app` runs: a process of the names the
// program settings give for that APP value (common/program_settings.h).
bool IsAutomationServerRunning(const ProgramFolder& folder, const Text& app,
                               const RunningApps& runningApps);

// The window classes that mark a main window of the exam's office
// application (UTF-8): APP検索名 first, then on Linux the program settings'
// classes for APP (common/program_settings.h). On Windows APP検索名 alone,
// the class the office application gives its main window.
std::vector<std::string> OfficeMainWindowClasses(const ProgramFolder& folder, const Text& app,
                                                 const Text& windowClass);

// The decision of CheckOfficeApplication: true when the exam's office
// application (APP and APP検索名 of system\system.ini) runs and the
// hand-over must stop. A shown main window of the application
// (OfficeMainWindowClasses) together with a running APP counts; for
// "PowerPoint.Application" a running PowerPoint counts even without such a
// window. Where the window finder cannot see every window (a Wayland
// session), a running APP counts by itself.
bool OfficeApplicationBlocks(const ProgramFolder& folder, const AnswerServices& services);

// The message to show when it blocks ("E11…" with the display name of APP;
// Word's version asks to close its documents first).
Text OfficeApplicationMessage(const ProgramFolder& folder);

// ---------------------------------------------------------------------------
// The confirmation boxes

// Check-box mode: some part from 1 to 部数 (at most 5) has 試験区分 "2" and
// 受験タイプ "3".
bool IsCheckBoxMode(const ProgramFolder& folder);

// The rule of CheckConfirmationBoxes: true when the mode needs no ticks or
// all three boxes (Check1Chk, Check2Chk, Check3Chk) are ticked. The screen
// ticks and hides Check1Chk itself when the exam has no knowledge part.
bool ConfirmationBoxesPass(bool checkBoxMode, const std::array<bool, 3>& ticked);

}  // namespace teishutsu
