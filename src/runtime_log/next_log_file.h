// The names of the follow-on files of the runtime-information log.
#pragma once

enum class NextNameResult { kNoDot, kTooLong, kOk };

// The name of the file that follows current: the number before the
// extension counted up ("_runtime.log" -> "_runtime1.log" -> "_runtime2.log").
// out needs kPathSize bytes.
NextNameResult NextLogFileName(const char* current, char* out);
