// Runs the library's detach work (DllMain with DLL_PROCESS_DETACH) before
// any exit-time destruction of the library's objects where the platform
// has no DLL entry callback of its own.
#pragma once

namespace dvplatform {

// Makes sure the detach work runs before every exit-time destruction
// registered so far; call it again after registering more. Nothing to do
// where the loader calls DllMain.
void ArmDetachHook();

// Whether other threads may still be inside the exports when the detach
// work runs: at the end of the process Windows has ended them by then; where
// the detach work runs inside exit(), they still run.
bool ThreadsMayBeInsideAtDetach();

}  // namespace dvplatform
