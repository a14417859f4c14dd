// A limit on the size of the files this process writes, for the Linux tests
// of refused writes (Windows has no such limit; the tests that use it are
// Linux's alone).
#pragma once

#include <sys/resource.h>
#include <csignal>

namespace dvrecords {

// Ignores SIGXFSZ and limits the size of files written, until destroyed.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        m_ok = sigaction(SIGXFSZ, &ignore, &m_savedAction) == 0 && getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    // Whether the signal is ignored and the limit in force.
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    rlimit m_saved = {};
    struct sigaction m_savedAction = {};
};

}  // namespace dvrecords
