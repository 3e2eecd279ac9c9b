// 部数 of system\system.ini, and how many parts the program works through.
// Kits have one to five parts; a larger 部数 is a damaged setting, and taken
// as it stands it kept the build busy for minutes and the kit check for hours
// (two billion parts, each with its folder and setup.ini to look at). Every
// reader of 部数 goes through this one rule.
#pragma once

#include <cstdint>

#include "common/kit_ini_reader.h"

namespace teishutsu {

inline constexpr std::int32_t kMaxPartCount = 99;

struct PartCount {
    std::int32_t written = 0;  // as the kit says; 0 when missing or not a number
    std::int32_t parts = 0;    // the parts to work through: `written`, at most kMaxPartCount
    bool capped() const { return written > parts; }
};

// The rule on the text of 部数.
PartCount PartCountOf(const Text& value);

// 部数 of [基本情報] in system\system.ini.
PartCount ReadPartCountSetting(KitIniReader& ini);

}  // namespace teishutsu
