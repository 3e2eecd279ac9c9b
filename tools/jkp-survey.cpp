// jkp-survey KIT_FOLDER: runs the answer file survey on a kit and prints its
// result as one JSON object (texts in UTF-8):
//
// {"partCount":N,"checkMode":B,"lastPracticalPart":N,"parts":[{"number":1,
//  "shown":B,"kind":"knowledge"|"practical"|"other","title":"…","fileCount":N,
//  "needsConfirmation":B,"notice":"none"|"standard"|"listedOnly",
//  "lines":[{"text":"…","color":"#000000"|"#FF0000"}]}, …five parts…]}
//
// Exit status 0 on success, 1 with the message on stderr when the folder is
// not a kit's or cannot be named in CP932 or the survey fails (a damaged kit
// file), 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "answers/answer_survey.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "tools/tool_cli.h"

namespace teishutsu {
namespace {

const tool::Usage kUsage = {
    "jkp-survey", "KIT_FOLDER",
    "Runs the answer-file survey of the confirmation screen on the kit in\n"
    "KIT_FOLDER and prints its result as one JSON object (texts in UTF-8):\n"
    "the part count, the check mode, and per part its kind, title, files and\n"
    "the lines the screen lists.\n\n"
    "Exit status: 0 surveyed; 1 a folder that is not a kit's; 2 a wrong\n"
    "command line.\n"};

// Quote, backslash and the control characters below 0x20 are escaped. All other bytes, UTF-8
// sequences included, are copied as they are, so the result is valid UTF-8 only when the input is.
// The text A\B comes out as "A\\B", quotes included.
std::string JsonString(std::string_view utf8) {
    std::string json = "\"";
    for (const char c : utf8) {
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                // Where char is signed, the bytes of a multi-byte character are negative and would
                // count as below 0x20 without the cast.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    json += escaped;
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

// std::to_string would turn a bool into 1 or 0, which JSON reads as a number.
const char* Bool(bool value) {
    return value ? "true" : "false";
}

// The switch has no default label, so a compiler can warn about an enumerator added later; until
// it gets a case, its value comes out as "other".
const char* KindName(PartKind kind) {
    switch (kind) {
        case PartKind::kKnowledge:
            return "knowledge";
        case PartKind::kPractical:
            return "practical";
        case PartKind::kOther:
            break;
    }
    return "other";
}

// Built like KindName: a value that no case returns for ends up as "none".
const char* NoticeName(NotSavedNotice notice) {
    switch (notice) {
        case NotSavedNotice::kStandard:
            return "standard";
        case NotSavedNotice::kListedOnly:
            return "listedOnly";
        case NotSavedNotice::kNone:
            break;
    }
    return "none";
}

// `"name":` of an object member.
std::string Key(std::string_view name) {
    // Returning a std::string lets the callers join string literals on either side with +.
    return JsonString(name) + ":";
}

// Builds the object as a single line without spaces, its members in a fixed order. Numbers and
// booleans go in bare, texts through JsonString.
std::string SurveyJson(const AnswerSurvey& survey) {
    std::string json = "{" + Key("partCount") + std::to_string(survey.partCount) + "," +
                       Key("checkMode") + Bool(survey.checkMode) + "," + Key("lastPracticalPart") +
                       std::to_string(survey.lastPracticalPart) + "," + Key("parts") + "[";
    for (const PartSurvey& part : survey.parts) {
        // The comma depends on the part's number, not on its place in the list, so the list has to
        // begin with part 1 and go on with higher numbers.
        if (part.number > 1) json += ",";
        json += "{" + Key("number") + std::to_string(part.number) + "," + Key("shown") +
                Bool(part.shown) + "," + Key("kind") + JsonString(KindName(part.kind)) + "," +
                Key("title") + JsonString(Utf8ForDisplay(part.title)) + "," + Key("fileCount") +
                std::to_string(part.fileCount) + "," + Key("needsConfirmation") +
                Bool(part.needsConfirmation) + "," + Key("notice") +
                JsonString(NoticeName(part.notice)) + "," + Key("lines") + "[";
        for (std::size_t i = 0; i < part.lines.size(); ++i) {
            const SurveyLine& line = part.lines[i];
            if (i > 0) json += ",";
            // A name without a CP932 form is shown as it is on disk.
            const std::string text =
                line.nativeText.empty() ? Utf8ForDisplay(line.text) : line.nativeText;
            json += "{" + Key("text") + JsonString(text) + "," + Key("color") +
                    JsonString(line.colour) + "}";
        }
        json += "]}";
    }
    return json + "]}";
}

}  // namespace
}  // namespace teishutsu

int main(int argc, char** argv) {
    using namespace teishutsu;
    const tool::CommandLine line = tool::ParseCommandLine(argc, argv, kUsage, /*argumentCount=*/1);
    // Past this line exactly one argument was given, so arguments[0] exists.
    if (line.exitStatus) return *line.exitStatus;
    const std::optional<ProgramFolder> folder = tool::KitFolderOrReport(kUsage, line.arguments[0]);
    if (!folder) return tool::kFailure;
    return tool::RunReportingErrors(kUsage, [&] {
        const SystemAnswerServices system;
        // The JSON is complete before anything is printed, so a survey that throws leaves standard
        // output empty and ends with the message and status 1.
        const std::string json = SurveyJson(SurveyAnswerFiles(*folder, system.services()));
        std::fputs(json.c_str(), stdout);
        std::fputs("\n", stdout);
        // Standard output may be buffered, so a full disk can show up only at the flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    });
}
