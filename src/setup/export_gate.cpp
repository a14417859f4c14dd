// The waits of the export gate: the end of the process and a fork wait for
// the calls under way, and a call that comes during a fork waits for it.
// Each wait is bounded, so that no fault of a host (a thread stopped inside
// a call, a fork handler of the host that waits for a thread that waits for
// the fork) turns it into a hang.
#include "setup/export_gate.h"

#include <chrono>
#include <thread>

#include "platform/fork_handlers.h"
#include "platform/module_guards.h"

DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

ExportGate g_exportGate;
DV_THREAD_LOCAL int g_threadPasses = 0;
DV_THREAD_LOCAL int g_threadPassMoving = 0;

namespace {

// A record takes microseconds. A call that has not left after seconds is
// stopped or blocked (on a lock that the ending thread holds, say) and would
// not leave at all.
constexpr std::chrono::seconds kDrainBound{3};
// A fork is done in a millisecond or so; one held up longer than this waits
// for a thread that waits for it, through a fork handler of the host.
constexpr std::chrono::milliseconds kForkDrainBound{1000};
constexpr std::chrono::milliseconds kForkWaitBound{100};
constexpr int kYieldsBeforeSleeping = 1000;

// Waits until done() or for bound; whether done() came true.
template <class Done>
bool WaitAtMost(std::chrono::milliseconds bound, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (int round = 0; !done(); ++round) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (round < kYieldsBeforeSleeping)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

bool ExportGate::CloseAndDrain() noexcept {
    const int before = m_state.fetch_or(kClosed);
    if (before & kLeftAlone) return false;
    return WaitAtMost(kDrainBound, [this] { return m_inside.load() <= OwnCount(); });
}

bool ExportGate::EnterPastFork() noexcept {
    if (!WaitAtMost(kForkWaitBound, [this] { return (m_state.load() & (kForking | kForkHeldUp)) != kForking; }))
        m_state.fetch_or(kForkHeldUp);
    BeginMove();
    m_inside.fetch_add(1);
    const bool closed = (m_state.load() & kClosed) != 0;
    if (closed)
        m_inside.fetch_sub(1);
    else
        ++g_threadPasses;
    EndMove();
    return !closed;
}

void ExportGate::HoldForFork() noexcept {
    m_state.fetch_or(kForking);
    m_forkDrained = WaitAtMost(kForkDrainBound, [this] { return m_inside.load() <= OwnCount(); });
}

void ExportGate::AfterForkInChild() noexcept {
    // Once the others' calls had left, a call of another thread could only
    // have gone in past a held-up fork.
    const bool othersWereInside = !m_forkDrained || (m_state.load() & kForkHeldUp) != 0;
    // The forking thread's own calls are the only ones left. Interrupted in
    // a move, it finishes the move in the child: counted as moved, a call
    // on its way in that had not counted itself yet is counted twice, which
    // errs towards waiting at the child's end, never towards a count below
    // the calls under way.
    m_inside.store(OwnCount());
    if (othersWereInside)
        m_state.store(kClosed | kLeftAlone);
    else
        m_state.fetch_and(~(kForking | kForkHeldUp));
}

namespace {

// A fork copies the process with the forking thread alone. The gate holds
// new calls back and waits for those under way (see ExportGate::HoldForFork),
// so that the child normally starts between two calls with no lock of the
// library held and no half-built line in a stream.
struct ForkArming {
    ForkArming() {
        dvplatform::ArmForkHandlers([] { g_exportGate.HoldForFork(); }, [] { g_exportGate.ReleaseAfterFork(); },
                                    [] { g_exportGate.AfterForkInChild(); });
    }
};
ForkArming s_forkArming DV_INIT_PRIORITY(DV_PRIORITY_LAST);

}  // namespace
