/* Compiled as C and as C++ (-x c++) in every language standard, with
 * -Wall -Wextra -pedantic -Werror: the header adds no warning, every export
 * keeps its type, and the UTF-16 unit keeps its size and sign and takes the
 * language's own UTF-16 string literals where the language has them. */
#include "dvlogger.h"

/* A negative array size does not compile. */
typedef char dv_unit_is_16_bits[sizeof(dvlogger_char16) == 2 ? 1 : -1];
typedef char dv_unit_is_unsigned[(dvlogger_char16)0 < (dvlogger_char16)-1 ? 1 : -1];
typedef char dv_bool_is_one_byte[sizeof(bool) == 1 ? 1 : -1];

#if defined(_WIN32)
#define DV_TEXT(s) L##s
#elif (defined(__cplusplus) && __cplusplus >= 201103L) || \
    (!defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define DV_TEXT(s) u##s
#endif

static void dv_record(const char* file, int line, const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    RuntimeInfoToLogfileArglist(file, line, format, 1, args);
    va_end(args);
}

int main(void) {
    bool (*initialize)(bool*, int, const char*) = &InitializeLogger;
    void (*recordA)(const char*, int, const char*, int) = &RuntimeInfoToLogfileA;
    void (*recordWide)(const char*, int, const dvlogger_char16*, int) = &RuntimeInfoToLogfile;
    void (*recordArglist)(const char*, int, const dvlogger_char16*, int, va_list) = &RuntimeInfoToLogfileArglist;
    void (*recordBinary)(const char*, int, const unsigned char*, size_t, int) = &RuntimeInfoToLogfileBinary;
    void (*assertion)(const char*, int, const char*) = &AssertToLogfile;
    int (*getLevel)(void) = &GetLoggingLevel;
    void (*setLevel)(int) = &SetLoggingLevel;
    static const dvlogger_char16 text[] = {'d', 'v', 0};
    const unsigned char data[] = {1, 2};
    bool assertEnabled = false;

    if (!initialize(&assertEnabled, 0, NULL)) return 1;
    recordA(__FILE__, __LINE__, "text", 1);
    recordWide(__FILE__, __LINE__, text, 1);
#ifdef DV_TEXT
    recordWide(__FILE__, __LINE__, DV_TEXT("literal"), 1);
#endif
    (void)recordArglist;
    dv_record(__FILE__, __LINE__, text, 1);
    recordBinary(__FILE__, __LINE__, data, sizeof data, 1);
    assertion(__FILE__, __LINE__, "1 == 2");
    setLevel(getLevel());
    return 0;
}
