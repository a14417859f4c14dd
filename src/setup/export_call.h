// The envelope of every export: cancellation held off, the gate's pass,
// then the export's own work, called with the export's arguments; a call
// that the gate turns away returns at once. Cancellation is held first, so
// that an asynchronous cancellation cannot come between the gate's counting
// and the pass that leaves it, and is taken after the pass is left, with
// every lock released. The envelope itself has no cleanups (see
// platform/cancellation.h): the pass and the work run in a function of
// their own.
#pragma once

#include "platform/cancellation.h"
#include "platform/compiler.h"
#include "setup/export_gate.h"

// An exception that leaves the work (memory ran out, say) reaches the
// caller with cancellation allowed again as it was (still deferred, so that
// allowing it acts on nothing).
template <class Result, class Work, class... Args>
DV_NOINLINE Result PassAndWorkOr(dvplatform::HeldCancellation held, Result refused, Work& work, Args... args) {
    try {
        ExportPass pass;
        return pass ? work(args...) : refused;
    } catch (...) {
        dvplatform::AllowCancellationAgain(held);
        throw;
    }
}

template <class Work, class... Args>
DV_NOINLINE void PassAndWork(dvplatform::HeldCancellation held, Work& work, Args... args) {
    try {
        ExportPass pass;
        if (pass) work(args...);
    } catch (...) {
        dvplatform::AllowCancellationAgain(held);
        throw;
    }
}

template <class Work, class... Args>
void RunExport(Work& work, Args... args) {
    const dvplatform::HeldCancellation held = dvplatform::HoldCancellation();
    PassAndWork(held, work, args...);
    dvplatform::ReleaseCancellation(held);
}

// The work's result, or refused when the gate turns the call away.
template <class Result, class Work, class... Args>
Result RunExportOr(Result refused, Work& work, Args... args) {
    const dvplatform::HeldCancellation held = dvplatform::HoldCancellation();
    const Result result = PassAndWorkOr(held, refused, work, args...);
    dvplatform::ReleaseCancellation(held);
    return result;
}
