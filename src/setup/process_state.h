// The state that lives as long as the library is loaded.
#pragma once

#include <atomic>

#include "logger/device_holder.h"
#include "logger/lib_lock.h"

class RuntimeLogger;
class AssertLogger;

// Owned by the library from their creation until DLL_PROCESS_DETACH.
extern std::atomic<RuntimeLogger*> g_runtimeLogger;
extern std::atomic<AssertLogger*> g_assertLogger;

// Held for the whole of every InitializeLogger call.
extern LibLock g_initLock;
