/*
 * Turns a system time stamp, the current one or one handed in, into local calendar time.
 */
#include "platform/clock.h"

#include <ctime>

namespace teishutsu {

std::optional<LocalTime> LocalTimeFromTimespec(const timespec& moment) {
    std::tm local{};
    if (::localtime_r(&moment.tv_sec, &local) == nullptr) return std::nullopt;
    // tm counts years from 1900 and months from 0. The division cuts and does not round: 1999999
    // ns gives 1 ms.
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(moment.tv_nsec / 1000000)};
}

LocalTime SystemClock::Now() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeFromTimespec(now).value_or(LocalTime{});
}

}  // namespace teishutsu
