#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>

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

// The offset of the second this thread asked for last. The answer for one
// second cannot change while the zone stays the same, so the cache is right
// at every instant, daylight-saving changes included. A record asks five
// times for its one second, and the records after it ask for the same
// second again.
//
// Each thread keeps its own, so no thread waits for another or reads one
// half written. Zero-initialised (empty) and trivially destructible, it
// serves a thread's first record and records written while static objects
// are destroyed. It stays in the default thread storage, which the loader
// finds with a call: the storage set up with each thread would save that
// call, but a library loaded with dlopen takes it from the loader's small
// reserve, and once other libraries have used that up, loading fails.
struct OffsetCache {
    bool filled;
    int64_t moment;
    int64_t utcMinusLocal;
    bool daylightSaving;
    EnvironmentView view;  // list null and filled false: not looked at yet
};

thread_local OffsetCache t_cache;

// The C runtime guards its zone with a lock of its own, which the thread
// checker cannot see; taking ours around each reading (once a second a
// thread) keeps the threads' readings apart where it can see them.
std::mutex g_runtimeZoneLock;

// Reads the zone for the moment and puts it in the cache. Not inlined, so
// that LocalOffset needs no stack frame when the cache holds the answer.
__attribute__((noinline)) bool RefillCache(OffsetCache& cache, int64_t moment, int64_t& utcMinusLocal,
                                           bool& daylightSaving) {
    // The runtime reads TZ again only in tzset: a TZ that changed counts
    // from the next reading on.
    time_t t = static_cast<time_t>(moment);
    struct tm local;
    {
        std::lock_guard<std::mutex> lock(g_runtimeZoneLock);
        if (!StillHolds(cache.view)) {
            tzset();
            cache.view = TakeView();
        }
        cache.filled = localtime_r(&t, &local) != nullptr;
    }
    cache.moment = moment;
    cache.utcMinusLocal = cache.filled ? -static_cast<int64_t>(local.tm_gmtoff) : 0;
    cache.daylightSaving = cache.filled && local.tm_isdst > 0;
    utcMinusLocal = cache.utcMinusLocal;
    daylightSaving = cache.daylightSaving;
    return cache.filled;
}

}  // namespace

bool LocalOffset(int64_t moment, int64_t& utcMinusLocal, bool& daylightSaving) {
    OffsetCache& cache = t_cache;
    if (cache.filled && cache.moment == moment && StillHolds(cache.view)) {
        utcMinusLocal = cache.utcMinusLocal;
        daylightSaving = cache.daylightSaving;
        return true;
    }
    return RefillCache(cache, moment, utcMinusLocal, daylightSaving);
}

int64_t StandardOffset() {
    std::lock_guard<std::mutex> lock(g_runtimeZoneLock);
    tzset();
    return timezone;
}

}  // namespace zone
}  // namespace OstrinA500
