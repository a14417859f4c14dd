// The gate every export passes. It counts the calls under way, so that the
// detach work, where other threads may still call in, can close the gate and
// wait until the calls under way have left before it deletes what they use:
// a record under way is finished whole, and a call that comes later returns
// at once and touches nothing. A fork holds the gate for a moment in the same
// manner, so that the child starts between two calls.
#pragma once

#include <atomic>

#include "platform/compiler.h"

// The calling thread's own passes under way: one while it is inside a call
// (a signal handler that ends the process or forks may have interrupted
// it), more only if a signal handler called in as well. A trivially
// destructible int in the loader's static thread storage (the Linux build
// asks for initial-exec), so reading it from the end of the process, a fork
// handler or a signal handler allocates nothing.
extern DV_THREAD_LOCAL int g_threadPasses;
// 1 while the calling thread moves the shared count and its own, which
// cannot be done in one step: the shared count may then hold one more of
// its calls than g_threadPasses does (a signal handler may see that state).
extern DV_THREAD_LOCAL int g_threadPassMoving;

class ExportGate {
public:
    constexpr ExportGate() : m_inside(0), m_state(0), m_forkDrained(false) {}

    // False, with nothing counted, once the gate is closed. Counting before
    // looking (both sequentially consistent) means that the detach work (or
    // a fork) either sees this call or this call sees the gate closed (or
    // held). A call that finds the gate closed already does not count at all:
    // threads that go on calling would otherwise keep the count from ever
    // staying at zero. (That first look needs no order: the gate never opens
    // again, and a stale "open" is settled by the look after counting.)
    //
    // The thread's own count moves after the shared one on the way in and
    // before it on the way out, inside a mark: whatever instruction a signal
    // handler interrupts, the shared count holds the thread's own calls, or
    // one more while the mark is set (see OwnCount).
    bool Enter() noexcept {
        if (m_state.load(std::memory_order_relaxed) & kClosed) return false;
        BeginMove();
        m_inside.fetch_add(1);
        if (m_state.load() == 0) {
            ++g_threadPasses;
            EndMove();
            return true;
        }
        m_inside.fetch_sub(1);
        EndMove();
        return EnterPastFork();
    }
    void Leave() noexcept {
        BeginMove();
        --g_threadPasses;
        m_inside.fetch_sub(1);
        EndMove();
    }

    // Closes the gate and waits for the calls of the other threads under way
    // to leave, never for those of the calling thread (the end of a process
    // may come from a signal handler that interrupted one of them, which
    // cannot leave before the end is done). True once they have left; false
    // when some are still inside after kDrainBound, so that no fault of a
    // host (a thread stopped inside a call) turns the end into a hang.
    bool CloseAndDrain() noexcept;

    // Whether the calling thread is inside a call itself (or on its way in
    // or out).
    static bool ThisThreadInside() noexcept { return OwnCount() > 0; }

    // Before a fork, in the forking thread: holds new calls back and waits
    // for those of the other threads under way to leave (not for its own: a
    // signal handler that forks may have interrupted one), for at most
    // kForkDrainBound. No lock is taken, so the other fork handlers (the
    // host's among them, which may wait for a lock of the host that a
    // thread holds while it calls in) run as they would without the library.
    void HoldForFork() noexcept;
    // After the fork, in the parent: the held calls go on.
    void ReleaseAfterFork() noexcept { m_state.fetch_and(~(kForking | kForkHeldUp)); }
    // After the fork, in the child, whose only thread is the forking one.
    // When no other thread was inside at the fork, the child starts between
    // two calls, with every lock of the library free, and may log and end
    // as any process does. When one was (a call that waited for the fork in
    // vain and went in, or one that did not leave in time), the library's
    // state may be half changed: the child then leaves it alone, records
    // are dropped, and nothing of it is touched at the child's end.
    void AfterForkInChild() noexcept;

private:
    // The most of the shared count that may be the calling thread's own: one
    // more than its passes while it moves them, as it may or may not have
    // moved the shared count yet. Taking the most means that the calls of
    // other threads are never taken for its own, except that one call of
    // another thread may go unnoticed while a signal handler interrupted
    // this thread in the few instructions of a move.
    static int OwnCount() noexcept { return g_threadPasses + g_threadPassMoving; }
    static void BeginMove() noexcept {
        g_threadPassMoving = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    static void EndMove() noexcept {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_threadPassMoving = 0;
    }

    static constexpr int kClosed = 1;      // for good: the end of the process
    static constexpr int kForking = 2;     // for a moment: a fork under way
    static constexpr int kLeftAlone = 4;   // a forked child's: see AfterForkInChild
    static constexpr int kForkHeldUp = 8;  // a call waited for this fork in vain

    // The slow way in, while a fork holds the gate: waits for the fork for at
    // most kForkWaitBound, then goes in all the same (the fork may be held
    // up by a host's fork handler that waits for this very thread), and so
    // does every later call until this fork is done: a thread that calls in
    // again and again under the host's lock would otherwise hold that lock
    // nearly all the time, and the host's handler might never get it.
    bool EnterPastFork() noexcept;

    std::atomic<int> m_inside;
    std::atomic<int> m_state;
    // Whether the calls of the other threads left before this fork; written
    // and read by the forking thread only.
    bool m_forkDrained;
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
