// Small date and number routines behind the birth-date lists and the
// centring of windows. They carry no state and never touch a process-wide
// setting (date format, numeric locale).
#pragma once

#include <cstddef>

#include "platform/text.h"

namespace teishutsu {

// True when `text` is a date "yyyy/mm/dd" (year, month and day of ASCII
// digits with "/" between them; 1-4 digits for the year, 1-2 for month and
// day) that exists in the Gregorian calendar, years 1 to 9999. Never fails.
bool IsValidDate(const Text& text);

// The last day of the month `yearMonth` ("yyyy/mm") as "yyyy/mm/dd": the first
// of the days 31 down to 20 that makes a valid date, or "0000/00/00" when none
// does (the year or the month is not valid).
Text LastValidDay(const Text& yearMonth);

// Exactly `width` characters: the ASCII digits of `text`, in their order,
// right-aligned on a field of "0". Every other byte is dropped; of more digits
// than the width the rightmost are kept. ("7", 2) gives "07"; ("a1b2", 3)
// gives "012".
Text ZeroPadDigits(const Text& text, std::size_t width);

// `number` cut toward zero to `digits` decimal digits. A product with 10^digits
// that is whole to 15 significant digits is rounded instead of cut, so binary
// noise (2.9999999999999996) does not lose a unit.
double TruncToDigits(int digits, double number);

// `number` rounded to `digits` decimal digits, halves away from zero:
// (0, 2.5) gives 3, (0, -2.5) gives -3, (1, 0.25) gives 0.3.
double RoundToDigits(int digits, double number);

}  // namespace teishutsu
