// The logger of the assertion log.
#pragma once

#include <cstddef>

#include "logger/dv_logger.h"

class AssertLogger : public DvLogger {
public:
    AssertLogger();
    ~AssertLogger() override;

    // Writes one record; a record that cannot be built is dropped.
    void WriteRecord(const char* sourceFile, int line, const char* expression);
    std::size_t FormatRecord(char* buffer, const char* sourceFile, int line, const char* expression);
};
