#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "calendar.h"
#include "ostrin/ostrin_test.h"
#include "test_hooks.h"

namespace OstrinA500 {

namespace {

// The states below are never destroyed: locks are deleted, and so journal
// entries made, while the process's other static objects are being torn down.
struct ClockState {
    std::mutex mutex;
    // Mirrors fixed, so that the real clock is read without taking the mutex.
    std::atomic<bool> anyFixed{false};
    bool fixed = false;
    bool zoneFixed = false;
    int64_t moment = 0;
    int64_t utcMinusLocal = 0;
};

ClockState& Clock() {
    static ClockState* state = new ClockState;
    return *state;
}

struct TempDirState {
    std::mutex mutex;
    bool forced = false;
    std::string name;
};

TempDirState& TempDir() {
    static TempDirState* state = new TempDirState;
    return *state;
}

struct JournalState {
    std::mutex mutex;
    std::vector<std::string> entries;
};

JournalState& JournalStore() {
    static JournalState* state = new JournalState;
    return *state;
}

std::atomic<long> g_clockReadings{0};
std::atomic<bool> g_pidForced{false};
std::atomic<uint32_t> g_forcedPid{0};

// Opened anew for each entry, in append mode, so that what the other
// libraries append to the same file stays in true order.
void AppendToJournalFile(const std::string& entry) {
    const char* path = std::getenv("DVLOGGER_TEST_JOURNAL");
    if (path == nullptr || *path == '\0') return;
    FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return;
    std::string line = "ostrin: " + entry + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

}  // namespace

namespace hooks {

void CountClockReading() { g_clockReadings.fetch_add(1); }

bool FixedMoment(int64_t& moment) {
    ClockState& clock = Clock();
    if (!clock.anyFixed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(clock.mutex);
    if (clock.fixed) moment = clock.moment;
    return clock.fixed;
}

bool FixedUtcOffset(int64_t& seconds) {
    ClockState& clock = Clock();
    if (!clock.anyFixed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(clock.mutex);
    if (clock.zoneFixed) seconds = clock.utcMinusLocal;
    return clock.zoneFixed;
}

bool ForcedTempDirname(std::string& name) {
    TempDirState& dir = TempDir();
    std::lock_guard<std::mutex> lock(dir.mutex);
    if (dir.forced) name = dir.name;
    return dir.forced;
}

bool ForcedProcessId(uint32_t& pid) {
    if (!g_pidForced.load()) return false;
    pid = g_forcedPid.load();
    return true;
}

void Journal(const std::string& entry) noexcept {
    try {
        JournalState& journal = JournalStore();
        std::lock_guard<std::mutex> lock(journal.mutex);
        journal.entries.push_back(entry);
        AppendToJournalFile(entry);
    } catch (...) {
        // A journal that cannot grow must not take the library down with it.
    }
}

}  // namespace hooks

namespace Test {

void SetFixedClock(int year, int month, int day, int hour, int minute, int second, int utcOffsetMinutes) {
    // Months out of 1..12 carry into the year; days, hours, minutes and
    // seconds out of range carry as plain arithmetic does.
    int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
    int64_t days = calendar::DaysFromCivil(calendar::FloorDiv(months, 12),
                                           static_cast<int>(calendar::FloorMod(months, 12)) + 1, 1) +
                   (day - 1);
    int64_t local = days * calendar::kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    int64_t offset = int64_t{utcOffsetMinutes} * 60;
    ClockState& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.fixed = true;
    clock.zoneFixed = true;
    clock.moment = local - offset;
    clock.utcMinusLocal = -offset;
    clock.anyFixed.store(true, std::memory_order_release);
}

void SetFixedMoment(int64_t secondsSinceEpoch) {
    ClockState& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.fixed = true;
    clock.zoneFixed = false;
    clock.moment = secondsSinceEpoch;
    clock.anyFixed.store(true, std::memory_order_release);
}

void ClearFixedClock() {
    ClockState& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.fixed = false;
    clock.zoneFixed = false;
    clock.anyFixed.store(false, std::memory_order_release);
}

long ClockReadings() { return g_clockReadings.load(); }

void ForceTempDirname(const char* name) {
    TempDirState& dir = TempDir();
    std::lock_guard<std::mutex> lock(dir.mutex);
    dir.forced = true;
    dir.name = name != nullptr ? name : "";
}

void ClearTempDirname() {
    TempDirState& dir = TempDir();
    std::lock_guard<std::mutex> lock(dir.mutex);
    dir.forced = false;
    dir.name.clear();
}

void ForceProcessId(uint32_t pid) {
    g_forcedPid.store(pid);
    g_pidForced.store(true);
}

void ClearProcessId() { g_pidForced.store(false); }

std::vector<std::string> Journal() {
    JournalState& journal = JournalStore();
    std::lock_guard<std::mutex> lock(journal.mutex);
    return journal.entries;
}

void ClearJournal() {
    JournalState& journal = JournalStore();
    std::lock_guard<std::mutex> lock(journal.mutex);
    journal.entries.clear();
}

}  // namespace Test
}  // namespace OstrinA500
