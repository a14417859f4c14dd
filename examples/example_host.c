/* An example host: switches both logs on, writes a record through each
 * export and prints the files it wrote, each carriage return shown as \r so
 * that the line ends on disk can be seen. Usage: example_host <log directory> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dvlogger.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define SEPARATOR "\\"
#else
#include <dirent.h>
#define SEPARATOR "/"
#endif

static void set_env(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

static void print_file(const char* path) {
    FILE* f = fopen(path, "rb");
    int c;
    if (f == NULL) return;
    printf("==> %s\n", path);
    while ((c = fgetc(f)) != EOF) {
        if (c == '\r')
            fputs("\\r", stdout);
        else
            putchar(c);
    }
    fclose(f);
    printf("\n");
}

static void print_logs(const char* dir) {
    char path[1024];
#if defined(_WIN32)
    WIN32_FIND_DATAA data;
    HANDLE h;
    snprintf(path, sizeof path, "%s\\*.log", dir);
    h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        snprintf(path, sizeof path, "%s\\%s", dir, data.cFileName);
        print_file(path);
    } while (FindNextFileA(h, &data));
    FindClose(h);
#else
    DIR* d = opendir(dir);
    struct dirent* e;
    if (d == NULL) return;
    while ((e = readdir(d)) != NULL) {
        size_t n = strlen(e->d_name);
        if (n > 4 && strcmp(e->d_name + n - 4, ".log") == 0) {
            snprintf(path, sizeof path, "%s" SEPARATOR "%s", dir, e->d_name);
            print_file(path);
        }
    }
    closedir(d);
#endif
}

static void log_formatted(const char* file, int line, int level, const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    RuntimeInfoToLogfileArglist(file, line, format, level, args);
    va_end(args);
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : "example-logs";
    static const dvlogger_char16 wide[] = {'w', 'i', 'd', 'e', ' ', 't', 'e', 'x', 't', ' ', 0x00E9, 0};
    static const dvlogger_char16 format[] = {'%', 's', ' ', 'h', 'a', 's', ' ', '%', 'd', ' ', 'i', 't',
                                             'e', 'm', 's', ',', ' ', '%', '#', 'x', 0};
    static const dvlogger_char16 name[] = {'q', 'u', 'e', 'u', 'e', 0};
    static const unsigned char bytes[] = {0x00, 0x0F, 0x10, 0xAB, 0xFF};
    bool assertOn = false;

#if defined(_WIN32)
    /* Line feeds go out as they are, as on Linux. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    set_env("LOGGING_ENABLED_RUNTIME", "2");
    set_env("LOGGING_ENABLED_ASSERT", "1");
    if (!InitializeLogger(&assertOn, 0, dir)) {
        fprintf(stderr, "InitializeLogger failed for %s\n", dir);
        return 1;
    }
    printf("logging into %s (runtime level %d, assertion log %s)\n", dir, GetLoggingLevel(),
           assertOn ? "on" : "off");

    RuntimeInfoToLogfileA(__FILE__, __LINE__, "multibyte text\twith a tab", 1);
    RuntimeInfoToLogfile(__FILE__, __LINE__, wide, 2);
    log_formatted(__FILE__, __LINE__, 3, format, name, 42, 255);
    RuntimeInfoToLogfileBinary(__FILE__, __LINE__, bytes, sizeof bytes, 4);
    AssertToLogfile(__FILE__, __LINE__, "queue != NULL");
    SetLoggingLevel(5);
    printf("runtime level now %d\n\n", GetLoggingLevel());

    print_logs(dir);
    return 0;
}
