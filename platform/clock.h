// The local clock, behind an interface so that tests pin the time of log
// lines and of the birth-year list's default end.
#pragma once

#include <ctime>
#include <optional>

namespace teishutsu {

struct LocalTime {
    int year = 0;    // four digits
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
    int millisecond = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime Now() const = 0;
};

// A moment of the system clock in local time (milliseconds included), or
// nothing when the conversion fails.
std::optional<LocalTime> LocalTimeFromTimespec(const timespec& moment);

// The operating system's local time.
class SystemClock final : public Clock {
  public:
    LocalTime Now() const override;
};

// A clock that always tells the time it was given.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(LocalTime time) : time_(time) {}
    LocalTime Now() const override { return time_; }
    void Set(LocalTime time) { time_ = time; }

  private:
    LocalTime time_;
};

}  // namespace teishutsu
