/* A program that uses dvlogger as another project would: it logs one record
 * into the directory given (a fresh one) and checks that the record reached
 * the runtime log, with its line end as the file stores it. Exit code 0 when
 * it did. Usage: app <log directory> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <dvlogger.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#endif

static const char kText[] = "installed and found";

/* The name of the one runtime log in dir, or 0. */
static int find_runtime_log(const char* dir, char* path, size_t size) {
#if defined(_WIN32)
    WIN32_FIND_DATAA data;
    HANDLE h;
    snprintf(path, size, "%s\\*_runtime.log", dir);
    h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    snprintf(path, size, "%s\\%s", dir, data.cFileName);
    FindClose(h);
    return 1;
#else
    static const char suffix[] = "_runtime.log";
    DIR* d = opendir(dir);
    struct dirent* e;
    int found = 0;
    if (d == NULL) return 0;
    while (!found && (e = readdir(d)) != NULL) {
        size_t n = strlen(e->d_name);
        if (n > sizeof suffix - 1 && strcmp(e->d_name + n - (sizeof suffix - 1), suffix) == 0) {
            snprintf(path, size, "%s/%s", dir, e->d_name);
            found = 1;
        }
    }
    closedir(d);
    return found;
#endif
}

static int fail(const char* what, const char* detail) {
    fprintf(stderr, "dvlogger consumer: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 1;
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : "consumer-logs";
    /* The record's text, its level column and the line end on disk. */
    const char expected[] = "\tinstalled and found\t1\r\r\n";
    char path[1024];
    char content[8192];
    size_t length;
    FILE* f;

#if defined(_WIN32)
    _putenv_s("LOGGING_ENABLED_RUNTIME", "1");
    _putenv_s("LOGGING_DIR", dir);
#else
    setenv("LOGGING_ENABLED_RUNTIME", "1", 1);
    setenv("LOGGING_DIR", dir, 1);
#endif
    if (!InitializeLogger(NULL, 0, NULL)) return fail("InitializeLogger failed", dir);
    RuntimeInfoToLogfileA(__FILE__, __LINE__, kText, 1);

    if (!find_runtime_log(dir, path, sizeof path)) return fail("no runtime log in", dir);
    f = fopen(path, "rb");
    if (f == NULL) return fail("cannot read", path);
    length = fread(content, 1, sizeof content - 1, f);
    fclose(f);
    content[length] = '\0';
    if (length < 3 || memcmp(content, "\xEF\xBB\xBF", 3) != 0) return fail("no byte-order mark in", path);
    if (length < sizeof expected - 1 || strcmp(content + length - (sizeof expected - 1), expected) != 0)
        return fail("the record is not the last line of", path);
    printf("dvlogger consumer: record written to %s\n", path);
    return 0;
}
