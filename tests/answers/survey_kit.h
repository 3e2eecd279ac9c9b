// A kit in a temporary folder for the tests of the survey, the checks and
// jkp-survey: INI files written in CP932 from UTF-8 texts, answer files with
// pinned last-write times.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/kit_ini.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_system.h"

namespace teishutsu::testing_kit {

namespace fs = std::filesystem;

// A local date and time, as the survey shows it.
struct Stamp {
    int year, month, day, hour, minute, second;
};

class SurveyKit {
  public:
    SurveyKit() {
        std::string pattern = (fs::temp_directory_path() / "teishutsu-survey-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
        root_ = pattern;
        folder_ = ProgramFolderFromNative(root_.string());
    }
    ~SurveyKit() { fs::remove_all(root_); }
    SurveyKit(const SurveyKit&) = delete;
    SurveyKit& operator=(const SurveyKit&) = delete;

    const fs::path& root() const { return root_; }
    const ProgramFolder& folder() const { return folder_; }
    fs::path practical() const { return root_ / "実技用"; }

    // Writes a file below the kit whose UTF-8 text is stored in CP932.
    void WriteCp932(const fs::path& relative, const std::string& utf8) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << *Cp932FromUtf8(utf8);
    }

    void PartCount(const std::string& value) const {
        WriteCp932("system/system.ini", "[基本情報]\r\n部数=" + value + "\r\n");
    }

    void SystemIni(const std::string& body) const {
        WriteCp932("system/system.ini", "[基本情報]\r\n" + body);
    }

    void Part(int n, const std::string& kind, const std::string& examType = "",
              const std::string& title = "", const std::string& started = "") const {
        WriteCp932(fs::path("system") / std::to_string(n) / "setup.ini",
                   "[基本情報]\r\n試験区分=" + kind + "\r\n受験タイプ=" + examType +
                       "\r\n部種名称=" + title + "\r\n試験開始=" + started + "\r\n");
    }

    void KnowledgeAccepted(int n) const {
        WriteCp932(fs::path("system") / std::to_string(n) / "a.csv", "1,2,3\r\n");
    }

    // update_check.ini of part n, one key per value.
    void Exclude(int n, const std::vector<std::string>& values) const {
        std::string body = "[更新チェック]\r\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            body += "file" + std::to_string(i + 1) + "=" + values[i] + "\r\n";
        }
        WriteCp932(fs::path("system") / std::to_string(n) / "update_check.ini", body);
    }

    void ExamStart(const std::string& value) const {
        WriteCp932("system/shiken.ini", "[試験情報]\r\n試験時間=" + value + "\r\n");
    }

    // A file of the practical folder (`relative` in native form, "/" between
    // folders) last written at `stamp`, local time.
    fs::path Answer(const fs::path& relative, Stamp stamp, const std::string& content = "x") const {
        const fs::path path = practical() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        SetTime(path, stamp);
        return path;
    }

    static void SetTime(const fs::path& path, Stamp stamp) {
        std::tm local{};
        local.tm_year = stamp.year - 1900;
        local.tm_mon = stamp.month - 1;
        local.tm_mday = stamp.day;
        local.tm_hour = stamp.hour;
        local.tm_min = stamp.minute;
        local.tm_sec = stamp.second;
        local.tm_isdst = -1;
        const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << path;
    }

    // The kit path of a file of the practical folder (its name in CP932).
    Text KitPath(const fs::path& relative) const {
        return folder_.path + Sjis("実技用") + "\\" + *KitPathFromNative(relative.string());
    }

  private:
    fs::path root_;
    ProgramFolder folder_;
};

}  // namespace teishutsu::testing_kit
