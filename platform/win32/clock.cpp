/*
 * Converts moments into local calendar time by way of FILETIME, the Windows count of
 * 100-nanosecond ticks since 1601. Both public functions end in LocalTimeOf, which takes the
 * milliseconds separately and fills the other fields from the system's conversion. A moment that
 * cannot be converted gives nothing from LocalTimeFromTimespec and a default LocalTime from Now.
 */
#include "platform/clock.h"

#include <windows.h>

#include <cstdint>

namespace teishutsu {
namespace {

// The system's own zone, as every other local time of this build (file
// times, MS-DOS times) is converted.
std::optional<LocalTime> LocalTimeOf(const FILETIME& moment, int millisecond) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (FileTimeToLocalFileTime(&moment, &local) == 0 ||
        FileTimeToSystemTime(&local, &parts) == 0) {
        return std::nullopt;
    }
    return LocalTime{parts.wYear,   parts.wMonth,  parts.wDay, parts.wHour,
                     parts.wMinute, parts.wSecond, millisecond};
}

}  // namespace

std::optional<LocalTime> LocalTimeFromTimespec(const timespec& moment) {
    // Seconds from the start of 1601 to the start of 1970. A tv_sec of 0 thus becomes
    // 116,444,736,000,000,000 ticks; moments before 1601 have no FILETIME and are refused.
    constexpr std::int64_t kEpochSeconds = 11'644'473'600;
    const std::int64_t seconds = static_cast<std::int64_t>(moment.tv_sec) + kEpochSeconds;
    if (seconds < 0) return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>(seconds) * 10'000'000U;
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFU);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return LocalTimeOf(time, static_cast<int>(moment.tv_nsec / 1000000));
}

LocalTime SystemClock::Now() const {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // A millisecond is 10,000 ticks: 12,345,678 ticks are 1,234 whole milliseconds, so 234 is
    // passed on.
    return LocalTimeOf(now, static_cast<int>((ticks / 10'000U) % 1000U)).value_or(LocalTime{});
}

}  // namespace teishutsu
