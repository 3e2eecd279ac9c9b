#include "common/date_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace teishutsu {
namespace {

constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A field of 1 to `maxDigits` ASCII digits, or nothing.
std::optional<int> ParseField(std::string_view field, std::size_t maxDigits) {
    if (field.empty() || field.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (!IsAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidDate(const Text& text) {
    const std::string_view view(text);
    const std::size_t firstSlash = view.find('/');
    if (firstSlash == std::string_view::npos) return false;
    const std::size_t secondSlash = view.find('/', firstSlash + 1);
    if (secondSlash == std::string_view::npos) return false;
    const auto year = ParseField(view.substr(0, firstSlash), 4);
    const auto month = ParseField(view.substr(firstSlash + 1, secondSlash - firstSlash - 1), 2);
    // A third "/" makes the day field fail, since "/" is no digit.
    const auto day = ParseField(view.substr(secondSlash + 1), 2);
    if (!year || !month || !day) return false;
    if (*year < 1 || *month < 1 || *month > 12) return false;
    return *day >= 1 && *day <= DaysInMonth(*year, *month);
}

Text LastValidDay(const Text& yearMonth) {
    for (int day = 31; day >= 20; --day) {
        Text candidate = yearMonth + "/" + std::to_string(day);
        if (IsValidDate(candidate)) return candidate;
    }
    return "0000/00/00";
}

Text ZeroPadDigits(const Text& text, std::size_t width) {
    Text result(width, '0');
    std::size_t free = width;
    for (auto it = text.rbegin(); it != text.rend() && free > 0; ++it) {
        if (IsAsciiDigit(*it)) result[--free] = *it;
    }
    return result;
}

double TruncToDigits(int digits, double number) {
    const double factor = std::pow(10.0, digits);
    const double scaled = number * factor;
    // The shortest text at 15 significant digits tells whether the product is
    // whole up to binary noise. std::to_chars ignores the numeric locale, which
    // a screen library may have set to one with a decimal comma.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof(buffer), scaled, std::chars_format::general, 15);
    const bool hasFraction = std::find(buffer, written.ptr, '.') != written.ptr;
    const double whole = hasFraction ? std::trunc(scaled) : std::round(scaled);
    return whole / factor;
}

double RoundToDigits(int digits, double number) {
    const double factor = std::pow(10.0, digits);
    double scaled = number * factor;
    scaled += scaled >= 0 ? 0.5 : -0.5;
    return TruncToDigits(0, scaled) / factor;
}

}  // namespace teishutsu
