/* The public header compiled as C: every export keeps the type that C
 * callers see. */
#include "dvlogger.h"

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
#error "this unit checks the header as C"
#endif

typedef bool (*InitializeFn)(bool*, int, const char*);
typedef void (*RecordAFn)(const char*, int, const char*, int);
typedef void (*RecordWideFn)(const char*, int, const dvlogger_char16*, int);
typedef void (*RecordArglistFn)(const char*, int, const dvlogger_char16*, int, va_list);
typedef void (*RecordBinaryFn)(const char*, int, const unsigned char*, size_t, int);
typedef void (*AssertFn)(const char*, int, const char*);
typedef int (*GetLevelFn)(void);
typedef void (*SetLevelFn)(int);

/* _Generic does not evaluate its operand: nothing is linked. */
#define DV_HAS_TYPE(function, type) _Generic(&(function), type : 1, default : 0)
_Static_assert(DV_HAS_TYPE(InitializeLogger, InitializeFn), "InitializeLogger");
_Static_assert(DV_HAS_TYPE(RuntimeInfoToLogfileA, RecordAFn), "RuntimeInfoToLogfileA");
_Static_assert(DV_HAS_TYPE(RuntimeInfoToLogfile, RecordWideFn), "RuntimeInfoToLogfile");
_Static_assert(DV_HAS_TYPE(RuntimeInfoToLogfileArglist, RecordArglistFn), "RuntimeInfoToLogfileArglist");
_Static_assert(DV_HAS_TYPE(RuntimeInfoToLogfileBinary, RecordBinaryFn), "RuntimeInfoToLogfileBinary");
_Static_assert(DV_HAS_TYPE(AssertToLogfile, AssertFn), "AssertToLogfile");
_Static_assert(DV_HAS_TYPE(GetLoggingLevel, GetLevelFn), "GetLoggingLevel");
_Static_assert(DV_HAS_TYPE(SetLoggingLevel, SetLevelFn), "SetLoggingLevel");

/* Sizes as a C compiler sees them; a character literal has the size of an
 * int in C only, which tells that this really was compiled as C. */
void DvHeaderSizesSeenByC(int* charLiteralSize, int* char16Size, int* boolSize) {
    const dvlogger_char16 text[] = {'d', 'v', 0};
    *charLiteralSize = (int)sizeof('x');
    *char16Size = (int)sizeof text[0];
    *boolSize = (int)sizeof(bool);
}
