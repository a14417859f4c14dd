#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "zone.h"

namespace OstrinA500 {
namespace zone {

namespace {

// The environment as it stood when TZ was last looked up. Setting, adding
// or removing a variable replaces an entry, moves the end of the list or
// the list itself, so these few words tell whether TZ may have changed
// without searching the environment again. (A TZ text that its owner
// changes in place after putenv goes unseen; the C runtime itself notices
// it only in its next tzset.)
struct EnvironmentView {
    char** list;
    std::size_t count;
    const char* last;
    std::size_t tzIndex;
    const char* tzEntry;  // null: no TZ
};

EnvironmentView TakeView() {
    EnvironmentView view{environ, 0, nullptr, 0, nullptr};
    if (view.list == nullptr) return view;
    for (char** entry = view.list; *entry != nullptr; ++entry, ++view.count) {
        if (view.tzEntry == nullptr && std::strncmp(*entry, "TZ=", 3) == 0) {
            view.tzIndex = view.count;
            view.tzEntry = *entry;
        }
    }
    if (view.count > 0) view.last = view.list[view.count - 1];
    return view;
}

bool StillHolds(const EnvironmentView& view) {
    char** list = environ;
    if (list != view.list) return false;
    if (list == nullptr) return true;
    if (list[view.count] != nullptr) return false;
    if (view.count > 0 && list[view.count - 1] != view.last) return false;
    return view.tzEntry == nullptr || list[view.tzIndex] == view.tzEntry;
}

// The offset of the last second asked for, shared by all threads. The
// answer for one second cannot change while the zone stays the same, so the
// cache is right at every instant, daylight-saving changes included; a
// record asks five times for its one second, and the records after it ask
// for the same second again. Readers take it without a lock: a writer makes
// the sequence odd while it changes the fields, and a reader that saw the
// sequence move reads the zone itself.
struct OffsetCache {
    std::atomic<uint32_t> sequence{0};
    std::atomic<bool> filled{false};
    std::atomic<int64_t> moment{0};
    std::atomic<int64_t> utcMinusLocal{0};
    std::atomic<bool> daylightSaving{false};
    std::atomic<char**> list{nullptr};
    std::atomic<std::size_t> count{0};
    std::atomic<const char*> last{nullptr};
    std::atomic<std::size_t> tzIndex{0};
    std::atomic<const char*> tzEntry{nullptr};
    std::mutex writer;  // one refill at a time
};

// Built before any code runs and never torn down (nothing in it needs it),
// so that records written while static objects go still find it.
OffsetCache g_cache;
static_assert(std::is_trivially_destructible<OffsetCache>::value, "the cache is never torn down");

bool ReadOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    time_t t = static_cast<time_t>(moment);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return false;
    utcMinusLocal = -static_cast<int64_t>(local.tm_gmtoff);
    daylightSaving = local.tm_isdst > 0;
    return true;
}

// The cached view, when no writer was at work meanwhile.
bool ReadCache(OffsetCache& cache, bool& filled, int64_t& moment, int64_t& utcMinusLocal, bool& daylightSaving,
               EnvironmentView& view) {
    const uint32_t before = cache.sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0) return false;
    filled = cache.filled.load(std::memory_order_relaxed);
    moment = cache.moment.load(std::memory_order_relaxed);
    utcMinusLocal = cache.utcMinusLocal.load(std::memory_order_relaxed);
    daylightSaving = cache.daylightSaving.load(std::memory_order_relaxed);
    view.list = cache.list.load(std::memory_order_relaxed);
    view.count = cache.count.load(std::memory_order_relaxed);
    view.last = cache.last.load(std::memory_order_relaxed);
    view.tzIndex = cache.tzIndex.load(std::memory_order_relaxed);
    view.tzEntry = cache.tzEntry.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return cache.sequence.load(std::memory_order_relaxed) == before;
}

// Reads the zone for the moment and puts it in the cache. Kept apart from
// LocalOffset, whose reading of the cache then needs no stack frame.
__attribute__((noinline)) bool RefillCache(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    OffsetCache& cache = g_cache;
    EnvironmentView view{};
    std::lock_guard<std::mutex> lock(cache.writer);
    const uint32_t sequence = cache.sequence.load(std::memory_order_relaxed);
    cache.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    view.list = cache.list.load(std::memory_order_relaxed);
    view.count = cache.count.load(std::memory_order_relaxed);
    view.last = cache.last.load(std::memory_order_relaxed);
    view.tzIndex = cache.tzIndex.load(std::memory_order_relaxed);
    view.tzEntry = cache.tzEntry.load(std::memory_order_relaxed);
    // The runtime reads TZ again only in tzset: a TZ that changed counts
    // from the next reading on.
    if (!StillHolds(view)) {
        if (sequence != 0) tzset();
        view = TakeView();
    }
    const bool read = ReadOffset(moment, utcMinusLocal, daylightSaving);
    cache.filled.store(read, std::memory_order_relaxed);
    cache.moment.store(moment, std::memory_order_relaxed);
    cache.utcMinusLocal.store(utcMinusLocal, std::memory_order_relaxed);
    cache.daylightSaving.store(daylightSaving, std::memory_order_relaxed);
    cache.list.store(view.list, std::memory_order_relaxed);
    cache.count.store(view.count, std::memory_order_relaxed);
    cache.last.store(view.last, std::memory_order_relaxed);
    cache.tzIndex.store(view.tzIndex, std::memory_order_relaxed);
    cache.tzEntry.store(view.tzEntry, std::memory_order_relaxed);
    cache.sequence.store(sequence + 2, std::memory_order_release);
    return read;
}

}  // namespace

bool LocalOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    bool filled = false;
    int64_t cachedMoment = 0;
    EnvironmentView view{};
    if (ReadCache(g_cache, filled, cachedMoment, utcMinusLocal, daylightSaving, view) && filled &&
        cachedMoment == moment && StillHolds(view))
        return true;
    return RefillCache(moment, utcMinusLocal, daylightSaving);
}

int64_t StandardOffset() {
    tzset();
    return timezone;
}

}  // namespace zone
}  // namespace OstrinA500
