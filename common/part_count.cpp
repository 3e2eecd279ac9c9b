#include "common/part_count.h"

#include <algorithm>

#include "common/int_or_default.h"

namespace teishutsu {

PartCount PartCountOf(const Text& value) {
    const std::int32_t written = IntOrDefault(value, 0);
    return {written, std::min(written, kMaxPartCount)};
}

PartCount ReadPartCountSetting(KitIniReader& ini) {
    return PartCountOf(ini.Read("system\\system.ini", Sjis("基本情報"), Sjis("部数")));
}

}  // namespace teishutsu
