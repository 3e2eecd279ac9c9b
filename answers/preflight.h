// The proctor's check of a kit before the exam: everything that would stop
// or spoil the hand-over at the end, each finding with what to do about it.
// Nothing here changes the kit, takes a lock or reads the password beyond
// asking whether there is one; the files it makes to find out whether the
// folders can be written, and how a name can be given there, it removes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answers/answer_services.h"
#include "common/kit_ini.h"
#include "common/submission_refusal.h"

namespace teishutsu {

enum class Verdict {
    kOk,      // "OK"
    kNotice,  // "注意": the hand-over works, but something may spoil it
    kError,   // "エラー": the hand-over would fail or the program not start
};

struct PreflightFinding {
    Verdict verdict;
    // One line of UTF-8: what was looked at, what was found and, unless OK,
    // what to do. Paths in their native form.
    std::string text;
};

// What the checks ask the machine; the real answers come from
// SystemPreflightServices, tests give their own.
struct PreflightServices {
    AnswerServices answers;
    std::function<std::vector<std::string>()> fontFamilies;
    std::function<std::string()> displayName;
    std::function<bool()> displayReachable;
    // The single-instance lock file of this session and display, and who
    // holds it.
    std::string instanceLockPath;
    std::function<std::optional<long>(const std::string&)> instanceLockHolder;
    std::function<std::optional<std::uint64_t>(const Text&)> freeSpaceBytes;
    // The package step's own plan of the kit, every file opened for reading
    // (submission/submission_plan.h: CheckSubmissionPlan). Given by the caller,
    // which links the package step; without it the plan is not checked.
    std::function<SubmissionPlanFindings(const ProgramFolder&)> submissionPlan = {};
};

PreflightServices SystemPreflightServices(const SystemAnswerServices& answers);

// The findings for the kit in `folder`, in a fixed order: settings, program
// file, the kit's INI files and parts, the folders the run writes, free
// space, whatever the package step's plan would refuse, signs of an earlier
// sitting, fonts, display, office detection, the single-instance lock.
std::vector<PreflightFinding> RunPreflight(const ProgramFolder& folder,
                                           const PreflightServices& services);

// "OK", "注意" or "エラー".
const char* VerdictLabel(Verdict verdict);

}  // namespace teishutsu
