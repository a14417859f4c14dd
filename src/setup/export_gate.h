// The way into the exports. It counts the calls under way, so that the
// detach work, where other threads may still call in, can close the way and
// wait until the calls under way have left before it deletes what they use:
// a record under way is finished whole, and a call that comes later returns
// at once and touches nothing.
#pragma once

#include <atomic>

// The calling thread's own passes under way: more than one when a signal
// handler calls in while the thread is inside, or a fork handler runs inside
// a call. Static thread storage of a trivially destructible int (the Linux
// build gives the library initial-exec thread storage), so reading it from the
// end of the process or a fork handler allocates nothing.
extern __thread int g_threadPasses;

class ExportGate {
public:
    constexpr ExportGate() : m_inside(0), m_closed(false) {}

    // False, with nothing counted, once the way is closed. Counting before
    // looking (both sequentially consistent) means that the detach work
    // either sees this call or this call sees the way closed. A call that
    // finds the way closed already does not count at all: threads that go
    // on calling would otherwise keep the count from ever staying at zero.
    // (That first look needs no order: the way never opens again, and a
    // stale "open" is settled by the look after counting.)
    //
    // The thread's own count moves after the shared one on the way in and
    // before it on the way out: whatever instruction a signal handler
    // interrupts, the shared count holds at least the thread's own, so that
    // the end of the process never takes a call of another thread for one
    // of its own.
    bool Enter() noexcept {
        if (m_closed.load(std::memory_order_relaxed)) return false;
        m_inside.fetch_add(1);
        if (!m_closed.load()) {
            ++g_threadPasses;
            return true;
        }
        m_inside.fetch_sub(1);
        return false;
    }
    void Leave() noexcept {
        --g_threadPasses;
        m_inside.fetch_sub(1);
    }

    // Closes the way and waits for the calls of the other threads under way
    // to leave, never for those of the calling thread (the end of a process
    // may come from a signal handler that interrupted one of them, which
    // cannot leave before the end is done). True once they have left; false
    // when some are still inside after kDrainBound, so that no fault of a
    // host (a thread stopped inside a call) turns the end into a hang.
    bool CloseAndDrain() noexcept;

    // Whether the calling thread is inside a call itself.
    static bool ThisThreadInside() noexcept { return g_threadPasses > 0; }

    // In the child of a fork: the forking thread is the only one left, so
    // the calls under way are its own (none, or those a signal handler that
    // forked interrupted; they leave in the child as they do in the parent).
    void KeepOnlyThisThreadAfterFork() noexcept { m_inside.store(g_threadPasses); }

private:
    std::atomic<int> m_inside;
    std::atomic<bool> m_closed;
};

// Trivially destructible, so it stays usable to the very end of the process.
extern ExportGate g_exportGate;

// One call's pass through the gate, left when the call ends (an exception or
// a cancelled thread's unwinding included).
class ExportPass {
public:
    ExportPass() noexcept : m_entered(g_exportGate.Enter()) {}
    ~ExportPass() {
        if (m_entered) g_exportGate.Leave();
    }
    ExportPass(const ExportPass&) = delete;
    ExportPass& operator=(const ExportPass&) = delete;

    explicit operator bool() const noexcept { return m_entered; }

private:
    bool m_entered;
};
