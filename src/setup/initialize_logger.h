// Set-up of the two logs.
#pragma once

// The flags of set-up; read and written only under g_initLock.
extern bool g_initialized;          // a call has completed every step
extern bool g_runtimeFileEnabled;   // the runtime-information log is on
extern bool g_assertEnabled;        // the assertion decision
extern bool g_assertDecided;        // the decision has been made once

// Creates dir and its parents; false when that fails.
bool CreateLogDirectory(const char* dir);
