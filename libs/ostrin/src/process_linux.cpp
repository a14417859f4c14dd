#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "process.h"

namespace OstrinA500 {
namespace process {

namespace {

// getpid is a system call each time; the id changes only in the child of a
// fork, where the handler below makes the next reading ask again.
std::atomic<uint32_t> g_pid{0};

void ForgetPid() { g_pid.store(0, std::memory_order_relaxed); }

struct ForgetInForkedChild {
    ForgetInForkedChild() { pthread_atfork(nullptr, nullptr, ForgetPid); }
};

}  // namespace

uint32_t CurrentId() {
    static ForgetInForkedChild registered;
    uint32_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<uint32_t>(getpid());
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace process
}  // namespace OstrinA500
