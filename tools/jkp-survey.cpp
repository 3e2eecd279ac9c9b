// jkp-survey KIT_FOLDER: runs the answer file survey on a kit and prints its
// result as one JSON object (texts in UTF-8):
//
// {"partCount":N,"checkMode":B,"lastPracticalPart":N,"parts":[{"number":1,
//  "shown":B,"kind":"knowledge"|"practical"|"other","title":"…","fileCount":N,
//  "needsConfirmation":B,"notice":"none"|"standard"|"listedOnly",
//  "lines":[{"text":"…","color":"#000000"|"#FF0000"}]}, …five parts…]}
//
// Exit status 0 on success, 1 when the folder cannot be found, 2 for a wrong
// command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "answers/answer_survey.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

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

const char* Bool(bool value) {
    return value ? "true" : "false";
}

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
    return JsonString(name) + ":";
}

std::string SurveyJson(const AnswerSurvey& survey) {
    std::string json = "{" + Key("partCount") + std::to_string(survey.partCount) + "," +
                       Key("checkMode") + Bool(survey.checkMode) + "," + Key("lastPracticalPart") +
                       std::to_string(survey.lastPracticalPart) + "," + Key("parts") + "[";
    for (const PartSurvey& part : survey.parts) {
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
    if (argc != 2) {
        std::fputs("usage: jkp-survey KIT_FOLDER\n", stderr);
        return 2;
    }
    // The kit folder is named as the caller's shell sees it, and used by
    // that name: its kit form need not lead back to it.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argv[1], error);
    if (error || !std::filesystem::is_directory(absolute, error)) {
        std::fprintf(stderr, "jkp-survey: the folder cannot be found: %s\n", argv[1]);
        return 1;
    }
    const ProgramFolder folder = ProgramFolderFromNative(absolute.lexically_normal().string());
    const SystemAnswerServices system;
    const std::string json = SurveyJson(SurveyAnswerFiles(folder, system.services()));
    std::fputs(json.c_str(), stdout);
    std::fputs("\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
