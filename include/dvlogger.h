/* dvlogger: the runtime-information log and the assertion log of a process.
 *
 * Plain C interface; any thread may call any function at any time while the
 * library is loaded (records are dropped until InitializeLogger has opened
 * their log). Only InitializeLogger reports failure. */
#ifndef DVLOGGER_H
#define DVLOGGER_H

#include <stdarg.h>
#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(DVLOGGER_BUILDING)
#define DVLOGGER_API __declspec(dllexport)
#else
#define DVLOGGER_API __declspec(dllimport)
#endif
/* One UTF-16 code unit of the wide exports. */
typedef wchar_t dvlogger_char16;
#else
#define DVLOGGER_API __attribute__((visibility("default")))
#if !defined(__cplusplus)
#include <uchar.h>
typedef char16_t dvlogger_char16;
#elif __cplusplus >= 201103L
typedef char16_t dvlogger_char16;
#else
/* C++98 and C++03 have no char16_t: the type it stands for, 16 bits and
 * unsigned. The functions are extern "C", so no symbol name changes. */
typedef unsigned short dvlogger_char16;
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the LOGGING_* environment variables, creates the log directory and
 * opens the logs that are switched on. assertEnabled receives the assertion
 * decision (it may be null); an assertion log once open stays open. level: negative leaves earlier
 * settings alone, 0 lets the environment decide, positive is the runtime
 * level and switches the assertion log on. defaultDir: the log directory
 * when LOGGING_DIR is not set; may be null. */
DVLOGGER_API bool InitializeLogger(bool* assertEnabled, int level, const char* defaultDir);

/* A runtime-information record with text in the process's multibyte form. */
DVLOGGER_API void RuntimeInfoToLogfileA(const char* sourceFile, int line, const char* text, int level);

/* A runtime-information record with UTF-16 text. */
DVLOGGER_API void RuntimeInfoToLogfile(const char* sourceFile, int line, const dvlogger_char16* text, int level);

/* A runtime-information record from a UTF-16 format and its arguments. */
DVLOGGER_API void RuntimeInfoToLogfileArglist(const char* sourceFile, int line, const dvlogger_char16* format,
                                              int level, va_list args);

/* A runtime-information record holding count bytes of data as hexadecimal text. */
DVLOGGER_API void RuntimeInfoToLogfileBinary(const char* sourceFile, int line, const unsigned char* data, size_t count,
                                             int level);

/* An assertion record with the text of the failed expression. */
DVLOGGER_API void AssertToLogfile(const char* sourceFile, int line, const char* expression);

/* The stored runtime level; it is kept for the caller and filters nothing. */
DVLOGGER_API int GetLoggingLevel(void);
DVLOGGER_API void SetLoggingLevel(int level);

#ifdef __cplusplus
}
#endif

#endif /* DVLOGGER_H */
