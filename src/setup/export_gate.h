// The gate every export passes. It counts the calls inside the library, so
// that the detach work, while other threads may still call in, can close the
// gate and wait until those calls have left before it deletes what they use:
// a record being written is finished whole, and a call that comes later
// returns at once and touches nothing.
#pragma once

#include <atomic>

class ExportGate {
public:
    constexpr ExportGate() : m_inside(0), m_closed(false) {}

    // False, with nothing counted, once the gate is closed. Counting before
    // looking (both sequentially consistent) means that the detach work
    // either sees this call or this call sees the gate closed. A call that
    // finds the gate closed already does not count at all: threads that go
    // on calling would otherwise keep the count from ever staying at zero.
    // (That first look needs no order: the gate never opens again, and a
    // stale "open" is settled by the look after counting.)
    bool Enter() noexcept {
        if (m_closed.load(std::memory_order_relaxed)) return false;
        m_inside.fetch_add(1);
        if (!m_closed.load()) return true;
        m_inside.fetch_sub(1);
        return false;
    }
    void Leave() noexcept { m_inside.fetch_sub(1); }

    // Closes the gate and returns once no call is inside.
    void CloseAndDrain() noexcept;

    // In the child of a fork: the calls counted were those of the other
    // threads, which the child does not have, and the fork's own.
    void ForgetCallsAfterFork() noexcept { m_inside.store(0); }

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
