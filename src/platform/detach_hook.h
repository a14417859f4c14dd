// Runs the library's detach work (DllMain with DLL_PROCESS_DETACH) where the
// platform has no DLL entry callback of its own.
#pragma once

namespace dvplatform {

// Whether other threads may still be inside the exports when the detach
// work runs: at the end of the process Windows has ended them by then; where
// the detach work runs inside exit(), they still run.
bool ThreadsMayBeInsideAtDetach();

}  // namespace dvplatform
