// Work around a fork of the process, where the platform has fork.
#pragma once

namespace dvplatform {

// prepare runs in the forking thread before the fork; parent and child after
// it, in each process. Nothing to do on Windows, which has no fork.
void ArmForkHandlers(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace dvplatform
