// The library's locks: critical sections that the library initialises itself
// and the portability library's wrapper deletes.
#pragma once

#include "ostrin/ostrin.h"

class LibLock : public OstrinA500::CS_Wrapper {
public:
    LibLock() { InitializeCriticalSection(&m_cs); }
    CRITICAL_SECTION* get() { return &m_cs; }
};

// Holds a critical section for the life of a scope, also when an exception
// passes through it.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CriticalSectionLock() { LeaveCriticalSection(m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};
