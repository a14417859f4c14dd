// Thread cancellation around the exports. A thread cancelled while it holds
// a logger's lock would leave half a line or a failed stream behind, and no
// later record would reach the file; so cancellation is held off while an
// export works, and a cancellation that came meanwhile takes effect when the
// work is done, still inside the export, with every lock released.
#pragma once

namespace dvplatform {

// Holds cancellation off and deferred: a thread that runs with asynchronous
// cancellation is then never ended in the middle of the library's work,
// nor inside a destructor, where ending it would abort the process.
//
// With asynchronous cancellation the thread may also be ended at any
// instruction outside the hold, and the C++ runtime aborts the process when
// that instruction lies in a function with cleanups (destructors, handlers)
// between two calls. So the hold is taken and released by plain calls from
// a function that has none, and the work between them (with the export
// gate's pass and the locks) runs in a function of its own.
struct HeldCancellation {
    int state;
    int type;
};

// Cancellation off, then deferred; what the thread had before.
HeldCancellation HoldCancellation();

// Cancellation allowed again as it was before HoldCancellation, its type
// left deferred: acts on nothing, so it may be called anywhere.
void AllowCancellationAgain(HeldCancellation previous);

// After the work, in ordinary code: cancellation allowed again as it was
// (still deferred, so that allowing it acts on nothing), a pending one taken
// here (the thread ends, its unwinding leaving the export), then the
// thread's own type of cancellation back.
void ReleaseCancellation(HeldCancellation previous);

// Inside a catch-all handler: passes a cancelled thread's unwinding on
// (it must not be swallowed; the thread is ending, it has not failed), and
// returns for any other exception.
void RethrowCancellation();

// work(), or failed() when work throws: nothing is thrown across the C
// interface, but a cancelled thread's unwinding goes on through.
template <class Work, class Failed>
auto ResultOrFailure(Work&& work, Failed&& failed) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        RethrowCancellation();
        return failed();
    }
}

}  // namespace dvplatform
