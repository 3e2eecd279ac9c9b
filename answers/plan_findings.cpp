/*
 * Turns the build's plan into lines for the proctor. PlanFindings writes one error per refusal,
 * with PracticalItemText wording those about items of the practical folder. It then adds a single
 * line on the archive's limits, a notice or an OK, unless a refusal has already reported a limit
 * as passed.
 */
#include "answers/plan_findings.h"

#include <cstdio>
#include <string>

#include "answers/access_advice.h"
#include "common/archive_limits.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/system_error_text.h"

namespace teishutsu {
namespace {

const char* const kLimitLabel = "提出用ファイルの上限: ";

// A CP932 text of the build as one line.
std::string OneLine(const Text& text) {
    std::string line = Utf8ForDisplay(text);
    // The search goes on from the replaced spot: "a\r\nb" becomes "a b". A lone CR or LF is left
    // as it is.
    for (std::size_t at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at)) {
        line.replace(at, 2, " ");
    }
    return line;
}

// Decimal megabytes with one place: 1,500,000 bytes read "1.5 MB".
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string PracticalItemText(const TreeItem& item) {
    std::string shown = item.nativePath;
    // The closing slash is added while the path is still native, so that SystemPathFromNative
    // converts it along with the rest.
    if (item.isFolder && !shown.ends_with('/')) shown += "/";
    shown = SystemPathFromNative(shown);
    std::string text =
        shown + ": 提出用ファイルに入れられません。" + OneLine(ProblemText(item.state));
    switch (item.state) {
        // The state text alone would not say which name collides, so the other one is added.
        case TreeItemState::kSameKitName:
            text += " (" + item.otherNativeName + " と同じ名前になります)";
            break;
        case TreeItemState::kFolderUnreadable:
        case TreeItemState::kUnreadable:
            // An errno of 0 means that no system call gave a reason, and the parentheses are left
            // out; the advice follows in either case.
            if (item.systemError != 0) {
                text += " (" + SystemReason(item.systemError) + ")";
            }
            text += "。" + AccessAdvice(item.nativePath, item.systemError, AccessNeed::kUseFolder);
            break;
        default:
            break;
    }
    return text;
}

}  // namespace

std::vector<PreflightFinding> PlanFindings(const SubmissionPlanFindings& plan) {
    std::vector<PreflightFinding> findings;
    const auto error = [&](std::string text) {
        findings.push_back({Verdict::kError, std::move(text)});
    };
    // Set by the two refusals that are themselves about a limit.
    bool limitPassed = false;
    for (const SubmissionRefusal& refusal : plan.refusals) {
        switch (refusal.kind) {
            case SubmissionRefusal::Kind::kKitFileNotRegular:
                error(SystemPathFromNative(refusal.nativePath) +
                      ": ふつうのファイルではないので、提出用ファイルが作れません。キットの配布物の"
                      "ファイルに置き換えてください。");
                break;
            case SubmissionRefusal::Kind::kPracticalItem:
                error(PracticalItemText(refusal.item));
                break;
            case SubmissionRefusal::Kind::kFileTooLarge:
                limitPassed = true;
                // The text function takes a list of names. Passing one at a time gives each
                // oversized file its own finding.
                error(kLimitLabel + OneLine(FilesTooLargeText({refusal.nativeRelativePath})));
                break;
            case SubmissionRefusal::Kind::kTooManyEntries:
                limitPassed = true;
                error(kLimitLabel + OneLine(TooManyEntriesText(refusal.entryCount)));
                break;
            case SubmissionRefusal::Kind::kFileUnreadable:
                error(SystemPathFromNative(refusal.nativePath) +
                      ": このユーザーでは読めないので、提出用ファイルに入れられ"
                      "ません (" +
                      SystemReason(refusal.systemError) + ")。" +
                      AccessAdvice(refusal.nativePath, refusal.systemError, AccessNeed::kReadFile));
                break;
        }
    }
    // An OK line for the limits would contradict the errors above. Refusals of other kinds do not
    // stop the summary.
    if (limitPassed) return findings;
    // The size of the whole archive depends on compression: files that add
    // up past it are a warning only.
    if (plan.fileBytes > kMaxArchiveBytes) {
        findings.push_back(
            {Verdict::kNotice,
             kLimitLabel + std::string("ファイルが合わせて ") + Megabytes(plan.fileBytes) +
                 " あります。圧縮しても 4 GB を超えると提出用ファイルを作れないので、"
                 "大きなファイルを減らしてください。"});
        return findings;
    }
    // Also reached with refusals in the list, so this OK speaks for the limits and not for the
    // plan as a whole.
    findings.push_back({Verdict::kOk, kLimitLabel + GroupedDigits(plan.entryCount) + " 個 (" +
                                          GroupedDigits(kMaxArchiveEntries) +
                                          " 個まで)、合わせて " + Megabytes(plan.fileBytes) +
                                          " (4 GB 未満)"});
    return findings;
}

}  // namespace teishutsu
