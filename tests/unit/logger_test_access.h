// Access to a logger's fields for the unit tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <fstream>

#include "logger/dv_logger.h"

struct DvLoggerTestAccess {
    static std::fstream& file(DvLogger& l) { return l.m_file; }
    static char* suffix(DvLogger& l) { return l.m_suffix; }
    static char* logDir(DvLogger& l) { return l.m_logDir; }
    static char* logPath(DvLogger& l) { return l.m_logPath; }
    static DvLogger::FieldList& fields(DvLogger& l) { return l.m_fields; }
    // The blocks of heap the field list keeps: its one array, once it has one.
    static std::size_t fieldBlocks(DvLogger& l) { return l.m_fields.capacity() != 0 ? 1 : 0; }
    // Empties the field list and frees its storage, so that the next record
    // takes the list's storage from operator new.
    static void DropFieldBlocks(DvLogger& l) { DvLogger::FieldList().swap(l.m_fields); }
    static bool open(DvLogger& l) { return l.m_open.load(); }
    static bool forward(DvLogger& l) { return l.m_forward.load(); }
    static CRITICAL_SECTION* lock(DvLogger& l) { return l.m_lock.get(); }
};

// The smallest concrete logger: the base alone, with a suffix of its own.
class TestLogger : public DvLogger {
public:
    explicit TestLogger(const char* suffix = "_test.log") {
        std::size_t i = 0;
        for (; suffix[i] != '\0' && i + 1 < kSuffixSize; ++i) DvLoggerTestAccess::suffix(*this)[i] = suffix[i];
        DvLoggerTestAccess::suffix(*this)[i] = '\0';
    }
    ~TestLogger() override = default;
};
