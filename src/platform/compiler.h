// The compiler's attributes and pragmas that the library's own sources use,
// named here once (GCC and MinGW-w64 GCC both have them).
#pragma once

// A static object built in the order of its priority, lower first, and
// destroyed in the reverse order (see module_guards.h for the priorities).
#define DV_INIT_PRIORITY(priority) __attribute__((init_priority(priority)))

// A function run when the library goes (dlclose, or the loader's
// finalisation at the end of the process), higher priorities first.
#define DV_AT_LIBRARY_END(priority) __attribute__((destructor(priority)))

// A variable of each thread, in static thread storage (no constructor, no
// destructor; the build chooses the model).
#define DV_THREAD_LOCAL __thread

// The loop that follows, unrolled four times.
#define DV_UNROLL_FOUR _Pragma("GCC unroll 4")

// A function kept out of its callers.
#define DV_NOINLINE __attribute__((noinline))
