// Proleptic Gregorian dates as days since 1970-01-01.
#pragma once

#include <cstdint>

namespace OstrinA500 {
namespace calendar {

const int64_t kSecondsPerDay = 86400;

// Inline, so that a constant divisor becomes a multiplication.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }
// Month 1 to 12, day 1 to 31.
int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);

}  // namespace calendar
}  // namespace OstrinA500
