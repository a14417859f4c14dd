// Date and time of the Ostrin stand-in: the calendar, the local zone from
// TZ, and the fixed clock of the test interface.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ostrin/ostrin.h"
#include "ostrin/ostrin_test.h"
#include "test_support.h"

using OstrinA500::SDate;
using OstrinA500::SDateTime;
using OstrinA500::STime;
using OstrinA500::STimeSpan;
using OstrinA500::STimeZone;
namespace ot = OstrinA500::Test;

namespace {

void ReadTz() {
#if defined(_WIN32)
    _tzset();
#else
    tzset();
#endif
}

// TZ for the life of the object; the C runtime reads it again on both ends.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) : m_env("TZ", tz) { ReadTz(); }

private:
    struct RereadOnExit {
        ~RereadOnExit() {
#if defined(_WIN32)
            // Wine's C runtime, once it has read the system's zone (TZ
            // unset), keeps that zone's daylight-saving rules, none under
            // Wine, for every TZ set later. Each test runs in a process of
            // its own; skipping that read keeps a run of all tests in one
            // process from depending on their order.
            if (getenv("TZ") == nullptr) return;
#endif
            ReadTz();
        }
    };
    RereadOnExit m_reread;  // destroyed after m_env has put TZ back
    dvtest::ScopedEnv m_env;
};

// The local date and time the way the logging library puts them together.
std::string LocalTimestamp(const SDateTime& now) {
    const STimeZone& zone = STimeZone::TZ_Local();
    SDate date = (now - zone.UTCOffset(now, true)).GetDate();
    char text[64];
    snprintf(text, sizeof text, "%d-%d-%d-%d-%d-%d", date.GetYear(), date.GetMonth(), date.GetDay(), now.GetHour(zone),
             now.GetMinute(zone), now.GetTime().GetSecond());
    return text;
}

std::string UtcParts(const SDateTime& moment) {
    SDate date = moment.GetDate();
    STime time = moment.GetTime();
    char text[64];
    snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(),
             time.GetMinute(), time.GetSecond());
    return text;
}

class OstrinClock : public ::testing::Test {
protected:
    void TearDown() override { ot::ClearFixedClock(); }
};

}  // namespace

TEST(OstrinDateTime, DateAndTimePartsAreThoseOfUtc) {
    const struct {
        int64_t seconds;
        const char* parts;
    } cases[] = {
        {0, "1970-1-1 0:0:0"},
        {-1, "1969-12-31 23:59:59"},
        {951868799, "2000-2-29 23:59:59"},
        {951868800, "2000-3-1 0:0:0"},
        {1709208000, "2024-2-29 12:0:0"},
        {4107542400 - 1, "2100-2-28 23:59:59"},  // 2100 is no leap year
        {4107542400, "2100-3-1 0:0:0"},
        {-11676096000, "1600-1-1 0:0:0"},
        {1562231103, "2019-7-4 9:5:3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parts, UtcParts(SDateTime(c.seconds))) << c.seconds;
}

TEST(OstrinDateTime, SubtractingASpan) {
    SDateTime moment(1000);
    EXPECT_EQ(400, (moment - STimeSpan(600)).GetSecondsSinceEpoch());
    EXPECT_EQ(20800, (moment - STimeSpan(-19800)).GetSecondsSinceEpoch());
    EXPECT_EQ(0, STimeSpan().GetTotalSeconds());
    EXPECT_EQ(0, SDateTime().GetSecondsSinceEpoch());
}

TEST(OstrinDateTime, TzLocalIsOneZone) { EXPECT_EQ(&STimeZone::TZ_Local(), &STimeZone::TZ_Local()); }

TEST(OstrinDateTime, HalfHourZoneFromTz) {
    ScopedTz tz("IST-5:30");
    const STimeZone& zone = STimeZone::TZ_Local();
    SDateTime noon(1705320000);  // 2024-01-15 12:00:00 UTC
    EXPECT_EQ(-19800, zone.UTCOffset(noon, true).GetTotalSeconds());
    EXPECT_EQ(-19800, zone.UTCOffset(noon, false).GetTotalSeconds());
    EXPECT_EQ("2024-1-15-17-30-0", LocalTimestamp(noon));
    // 20:00 UTC is already the next day there.
    EXPECT_EQ("2024-1-16-1-30-0", LocalTimestamp(SDateTime(1705348800)));
}

TEST(OstrinDateTime, BothSidesOfDaylightSavingFromTz) {
    ScopedTz tz("EST5EDT");
    const STimeZone& zone = STimeZone::TZ_Local();
    SDateTime january(1705320000);  // 2024-01-15 12:00:00 UTC
    SDateTime july(1721044800);     // 2024-07-15 12:00:00 UTC
    EXPECT_EQ(18000, zone.UTCOffset(january, true).GetTotalSeconds());
    EXPECT_EQ(18000, zone.UTCOffset(january, false).GetTotalSeconds());
    EXPECT_EQ(14400, zone.UTCOffset(july, true).GetTotalSeconds());
    EXPECT_EQ(18000, zone.UTCOffset(july, false).GetTotalSeconds());
    EXPECT_EQ("2024-1-15-7-0-0", LocalTimestamp(january));
    EXPECT_EQ("2024-7-15-8-0-0", LocalTimestamp(july));
}

#if !defined(_WIN32)

TEST(OstrinDateTimeLinux, HalfHourZoneFromZoneData) {
    ScopedTz tz("Asia/Kolkata");
    SDateTime noon(1705320000);
    EXPECT_EQ(-19800, STimeZone::TZ_Local().UTCOffset(noon, true).GetTotalSeconds());
    EXPECT_EQ("2024-1-15-17-30-0", LocalTimestamp(noon));
}

TEST(OstrinDateTimeLinux, TheMomentsOfTheChange) {
    const char* zones[] = {"EST5EDT,M3.2.0,M11.1.0", "America/New_York"};
    const struct {
        int64_t seconds;
        const char* local;
    } cases[] = {
        {1710054000 - 1, "2024-3-10-1-59-59"},  // last second of standard time
        {1710054000, "2024-3-10-3-0-0"},        // 02:00 EST is 03:00 EDT
        {1730613600 - 1, "2024-11-3-1-59-59"},  // last second of daylight saving time
        {1730613600, "2024-11-3-1-0-0"},        // 02:00 EDT is 01:00 EST
    };
    for (const char* name : zones) {
        ScopedTz tz(name);
        for (const auto& c : cases) EXPECT_EQ(c.local, LocalTimestamp(SDateTime(c.seconds))) << name;
    }
}

// The two changes of 2024 in Berlin, each with the local times of the last
// second before it and of the second it happens.
struct ZoneChange {
    int64_t moment;
    const char* before;
    const char* at;
};
const ZoneChange kBerlinChanges[] = {
    {1711846800, "2024-3-31-1-59-59", "2024-3-31-3-0-0"},    // 02:00 CET is 03:00 CEST
    {1729990800, "2024-10-27-2-59-59", "2024-10-27-2-0-0"},  // 03:00 CEST is 02:00 CET
};

// UTC minus local time at the moment as the C runtime gives it.
int64_t RuntimeOffset(int64_t moment) {
    time_t t = static_cast<time_t>(moment);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return INT64_MIN;
    return -static_cast<int64_t>(local.tm_gmtoff);
}

TEST(OstrinDateTimeLinux, EverySecondAroundTheChangesHasTheOffsetOfItsOwn) {
    ScopedTz tz("Europe/Berlin");
    const STimeZone& zone = STimeZone::TZ_Local();
    for (const ZoneChange& change : kBerlinChanges) {
        // Forwards over the change, then back and forth across it.
        std::vector<int64_t> moments;
        for (int64_t m = change.moment - 3; m <= change.moment + 3; ++m) moments.push_back(m);
        for (int i = 0; i < 3; ++i) moments.insert(moments.end(), {change.moment, change.moment - 1});
        for (int64_t m : moments) {
            EXPECT_EQ(RuntimeOffset(m), zone.UTCOffset(SDateTime(m), true).GetTotalSeconds()) << m;
            EXPECT_EQ(RuntimeOffset(m), zone.UTCOffset(SDateTime(m), true).GetTotalSeconds()) << m << " again";
        }
        EXPECT_EQ(change.before, LocalTimestamp(SDateTime(change.moment - 1)));
        EXPECT_EQ(change.at, LocalTimestamp(SDateTime(change.moment)));
        EXPECT_EQ(change.before, LocalTimestamp(SDateTime(change.moment - 1)));
    }
}

TEST(OstrinDateTimeLinux, TheSameMomentFollowsAChangeOfTz) {
    const SDateTime noon(1705320000);  // 2024-01-15 12:00:00 UTC
    const struct {
        const char* tz;
        int64_t offset;
    } zones[] = {{"IST-5:30", -19800}, {"EST5EDT", 18000}, {"Europe/Berlin", -3600}, {"IST-5:30", -19800}};
    for (const auto& z : zones) {
        ScopedTz tz(z.tz);
        EXPECT_EQ(z.offset, STimeZone::TZ_Local().UTCOffset(noon, true).GetTotalSeconds()) << z.tz;
        EXPECT_EQ(z.offset, STimeZone::TZ_Local().UTCOffset(noon, true).GetTotalSeconds()) << z.tz << " again";
    }
}

TEST(OstrinDateTimeLinux, ThreadsAskingForDifferentSecondsEachGetTheirOwn) {
    ScopedTz tz("Europe/Berlin");
    std::vector<int64_t> moments;
    for (const ZoneChange& change : kBerlinChanges)
        for (int64_t m = change.moment - 2; m <= change.moment + 2; ++m) moments.push_back(m);
    std::vector<int64_t> expected;
    for (int64_t m : moments) expected.push_back(RuntimeOffset(m));

    std::vector<long> wrong(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                const std::size_t i = (round * (t + 1) + t) % moments.size();
                if (STimeZone::TZ_Local().UTCOffset(SDateTime(moments[i]), true).GetTotalSeconds() != expected[i])
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(0, wrong[t]) << "thread " << t;
}

#endif

TEST_F(OstrinClock, FixedClockGivesTheMomentOfTheLocalTime) {
    ot::SetFixedClock(2019, 7, 4, 9, 5, 3);
    EXPECT_EQ(1562231103, SDateTime::GetCurrentDateTime().GetSecondsSinceEpoch());
    EXPECT_EQ("2019-7-4-9-5-3", LocalTimestamp(SDateTime::GetCurrentDateTime()));
}

TEST_F(OstrinClock, FixedClockWithOffsetsOverridesTz) {
    ScopedTz tz("EST5EDT");
    const struct {
        int year, month, day, hour, minute, second, offset;
        int64_t moment;
        const char* utc;
    } cases[] = {
        {2019, 7, 4, 9, 5, 3, 330, 1562231103 - 19800, "2019-7-4 3:35:3"},
        // Just after midnight local time, still the old year in UTC.
        {2020, 1, 1, 2, 0, 0, 330, 1577824200, "2019-12-31 20:30:0"},
        {2019, 12, 31, 20, 30, 0, -300, 1577824200 + 18000, "2020-1-1 1:30:0"},
        {2019, 12, 31, 20, 30, 0, 0, 1577824200, "2019-12-31 20:30:0"},
    };
    for (const auto& c : cases) {
        ot::SetFixedClock(c.year, c.month, c.day, c.hour, c.minute, c.second, c.offset);
        SDateTime now = SDateTime::GetCurrentDateTime();
        EXPECT_EQ(c.moment, now.GetSecondsSinceEpoch()) << c.offset;
        EXPECT_EQ(c.utc, UtcParts(now));
        EXPECT_EQ(-c.offset * 60, STimeZone::TZ_Local().UTCOffset(now, true).GetTotalSeconds());
        EXPECT_EQ(-c.offset * 60, STimeZone::TZ_Local().UTCOffset(now, false).GetTotalSeconds());
        char local[64];
        snprintf(local, sizeof local, "%d-%d-%d-%d-%d-%d", c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(local, LocalTimestamp(now));
    }
}

TEST_F(OstrinClock, FixedClockMonthsCarryIntoTheYear) {
    ot::SetFixedClock(2018, 13, 4, 9, 5, 3);
    EXPECT_EQ("2019-1-4 9:5:3", UtcParts(SDateTime::GetCurrentDateTime()));
    ot::SetFixedClock(2019, 0, 31, 0, 0, 0);
    EXPECT_EQ("2018-12-31 0:0:0", UtcParts(SDateTime::GetCurrentDateTime()));
}

TEST_F(OstrinClock, ClearingGoesBackToTheRealClockAndZone) {
    ScopedTz tz("IST-5:30");
    ot::SetFixedClock(2000, 1, 1, 0, 0, 0, 60);
    ot::ClearFixedClock();
    // The bounds come from the clock the stand-in reads: time() on Linux
    // reads the kernel's coarse clock, which may still show the second
    // before while the precise one has moved on.
    const auto seconds = [] {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    int64_t before = seconds();
    int64_t now = SDateTime::GetCurrentDateTime().GetSecondsSinceEpoch();
    int64_t after = seconds();
    EXPECT_LE(before, now);
    EXPECT_GE(after, now);
    EXPECT_EQ(-19800, STimeZone::TZ_Local().UTCOffset(SDateTime(now), true).GetTotalSeconds());
}

TEST_F(OstrinClock, ClockReadingsCountEveryReading) {
    long start = ot::ClockReadings();
    SDateTime::GetCurrentDateTime();
    EXPECT_EQ(start + 1, ot::ClockReadings());
    ot::SetFixedClock(2019, 7, 4, 9, 5, 3);
    SDateTime now = SDateTime::GetCurrentDateTime();
    EXPECT_EQ(start + 2, ot::ClockReadings());
    // Working with a moment reads no clock.
    LocalTimestamp(now);
    EXPECT_EQ(start + 2, ot::ClockReadings());
}

#if !defined(_WIN32)

TEST_F(OstrinClock, FixedMomentSteppingOverTheChangesKeepsTheRealZone) {
    ScopedTz tz("Europe/Berlin");
    for (const ZoneChange& change : kBerlinChanges) {
        ot::SetFixedMoment(change.moment - 1);
        EXPECT_EQ(change.before, LocalTimestamp(SDateTime::GetCurrentDateTime()));
        ot::SetFixedMoment(change.moment);
        EXPECT_EQ(change.at, LocalTimestamp(SDateTime::GetCurrentDateTime()));
        EXPECT_EQ(RuntimeOffset(change.moment),
                  STimeZone::TZ_Local().UTCOffset(SDateTime::GetCurrentDateTime(), true).GetTotalSeconds());
    }
}

#endif
