// The envelope of every export: cancellation held off, the gate's pass,
// then the export's own work; a call that the gate turns away returns at
// once. Cancellation is held first, so that an asynchronous cancellation
// cannot come between the gate's counting and the pass that leaves it, and
// is taken after the pass is left, with every lock released.
#pragma once

#include "platform/cancellation.h"
#include "setup/export_gate.h"

template <class Work>
void RunExport(Work&& work) {
    dvplatform::WithoutCancellation([&] {
        ExportPass pass;
        if (pass) work();
    });
}

// The work's result, or refused when the gate turns the call away.
template <class Result, class Work>
Result RunExport(Result refused, Work&& work) {
    return dvplatform::WithoutCancellation([&]() -> Result {
        ExportPass pass;
        return pass ? work() : refused;
    });
}
