// The envelope of every export: cancellation held off, the gate's pass,
// then the export's own work, called with the export's arguments; a call
// that the gate turns away returns at once. Cancellation is held first, so
// that an asynchronous cancellation cannot come between the gate's counting
// and the pass that leaves it, and is taken after the pass is left, with
// every lock released.
#pragma once

#include <utility>

#include "platform/cancellation.h"
#include "setup/export_gate.h"

template <class Work, class... Args>
void RunExport(Work&& work, Args&&... args) {
    dvplatform::CancellationHold hold;
    {
        ExportPass pass;
        if (pass) std::forward<Work>(work)(std::forward<Args>(args)...);
    }
    hold.Release();
}

// The work's result, or refused when the gate turns the call away.
template <class Result, class Work, class... Args>
Result RunExportOr(Result refused, Work&& work, Args&&... args) {
    dvplatform::CancellationHold hold;
    Result result = refused;
    {
        ExportPass pass;
        if (pass) result = std::forward<Work>(work)(std::forward<Args>(args)...);
    }
    hold.Release();
    return result;
}
