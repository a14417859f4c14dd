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

// Exit-time work runs in the reverse order of its registration, and a
// static object built on first use (a create-once lock) registers its
// destruction only then, after the detach hook was armed at load. Called
// right after building such an object, this arms the hook once more behind
// it, so that the detach work still comes before the object goes.
void KeepDetachWorkFirst();

// Held for the whole of every InitializeLogger call.
extern LibLock g_initLock;
// Held around one read or write of the runtime level.
extern LibLock g_levelLock;
