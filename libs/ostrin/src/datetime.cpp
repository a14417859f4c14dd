#include <chrono>
#include <cstdint>

#include "calendar.h"
#include "ostrin/ostrin.h"
#include "test_hooks.h"
#include "zone.h"

namespace OstrinA500 {

namespace {

const int64_t kHalfYear = 183 * calendar::kSecondsPerDay;

// The date of the day this thread asked for last: one moment's date is
// asked for several times in a row, and the next moments fall on the same
// day. Zero-initialised, it reads as empty (no date has a day of 0). Kept
// per thread like the zone's cache (zone_linux.cpp), in the default thread
// storage for the same reason.
struct DayCache {
    int64_t days;
    int64_t year;
    int month;
    int day;
};

thread_local DayCache t_lastDay;

// 0 to 86399, so that the divisions after it are unsigned.
uint32_t SecondOfDay(int64_t moment) {
    return static_cast<uint32_t>(calendar::FloorMod(moment, calendar::kSecondsPerDay));
}

int64_t RealUtcOffset(int64_t moment, bool withDaylightSaving) {
    int64_t offset = 0;
    bool daylightSaving = false;
    // Without an offset for this moment the standard one is used, whatever withDaylightSaving
    // says.
    if (!zone::LocalOffset(moment, offset, daylightSaving)) return zone::StandardOffset();
    if (withDaylightSaving || !daylightSaving) return offset;
    // Standard time of a zone that is on daylight saving time at the moment:
    // its offset half a year away, where the zone's history has it.
    for (int64_t probe : {moment - kHalfYear, moment + kHalfYear}) {
        // The past is tried before the future; a probe that fails or is itself on daylight saving
        // time is passed over.
        if (zone::LocalOffset(probe, offset, daylightSaving) && !daylightSaving) return offset;
    }
    return zone::StandardOffset();
}

}  // namespace

STimeSpan::STimeSpan(int64_t seconds) : m_seconds(seconds) {}
int64_t STimeSpan::GetTotalSeconds() const { return m_seconds; }

SDate::SDate(int16_t year, uint8_t month, uint8_t day) : m_year(year), m_month(month), m_day(day) {}
int16_t SDate::GetYear() const { return m_year; }
uint8_t SDate::GetMonth() const { return m_month; }
uint8_t SDate::GetDay() const { return m_day; }

STime::STime(uint8_t hour, uint8_t minute, uint8_t second) : m_hour(hour), m_minute(minute), m_second(second) {}
uint8_t STime::GetHour() const { return m_hour; }
uint8_t STime::GetMinute() const { return m_minute; }
uint8_t STime::GetSecond() const { return m_second; }

SDateTime::SDateTime(int64_t secondsSinceEpoch) : m_seconds(secondsSinceEpoch) {}

SDateTime SDateTime::GetCurrentDateTime() {
    // Counted before the fixed clock is looked at, so readings of either clock count.
    hooks::CountClockReading();
    int64_t fixed = 0;
    if (hooks::FixedMoment(fixed)) return SDateTime(fixed);
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Floor, not a truncating cast, which would round moments before 1970 up to the next second.
    return SDateTime(std::chrono::floor<std::chrono::seconds>(sinceEpoch).count());
}

SDate SDateTime::GetDate() const {
    const int64_t days = calendar::FloorDiv(m_seconds, calendar::kSecondsPerDay);
    DayCache& last = t_lastDay;
    if (last.day == 0 || last.days != days) {
        last.days = days;
        calendar::CivilFromDays(days, last.year, last.month, last.day);
    }
    return SDate(static_cast<int16_t>(last.year), static_cast<uint8_t>(last.month), static_cast<uint8_t>(last.day));
}

STime SDateTime::GetTime() const {
    const uint32_t second = SecondOfDay(m_seconds);
    return STime(static_cast<uint8_t>(second / 3600), static_cast<uint8_t>(second / 60 % 60),
                 static_cast<uint8_t>(second % 60));
}

// Only the part asked for is worked out of the local second of the day.
uint8_t SDateTime::GetHour(const STimeZone& zone) const {
    return static_cast<uint8_t>(SecondOfDay(m_seconds - zone.UTCOffset(*this, true).GetTotalSeconds()) / 3600);
}

uint8_t SDateTime::GetMinute(const STimeZone& zone) const {
    return static_cast<uint8_t>(SecondOfDay(m_seconds - zone.UTCOffset(*this, true).GetTotalSeconds()) / 60 % 60);
}

SDateTime SDateTime::operator-(const STimeSpan& span) const { return SDateTime(m_seconds - span.GetTotalSeconds()); }

int64_t SDateTime::GetSecondsSinceEpoch() const { return m_seconds; }

const STimeZone& STimeZone::TZ_Local() {
    static const STimeZone local;
    return local;
}

STimeSpan STimeZone::UTCOffset(const SDateTime& moment, bool withDaylightSaving) const {
    int64_t fixed = 0;
    // A fixed offset holds for every moment, with or without daylight saving.
    if (hooks::FixedUtcOffset(fixed)) return STimeSpan(fixed);
    return STimeSpan(RealUtcOffset(moment.GetSecondsSinceEpoch(), withDaylightSaving));
}

}  // namespace OstrinA500
