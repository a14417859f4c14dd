/* An example host: switches both logs on, writes a record through each
 * export and prints the log files the library wrote for this process, each
 * carriage return shown as \r so that the line ends on disk can be seen.
 * The files go where the library puts them: into LOGGING_DIR when it is set,
 * else into the directory given here, else, when that cannot be created and
 * both logs are on, into the temporary directory. LOGGING_ENABLED_RUNTIME and
 * LOGGING_ENABLED_ASSERT that are set already are left as they are.
 * Usage: example_host [log directory] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dvlogger.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define SEPARATOR '\\'
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#define SEPARATOR '/'
#endif

#define MAX_LOGS 16
#define PATH_SIZE 1024
#define NAME_SIZE 260

/* Sets a variable only when the user has not set it. */
static void set_default_env(const char* name, const char* value) {
    if (getenv(name) != NULL) return;
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

/* The temporary directory as the library's fallback finds it. */
static void temp_dir(char* buffer, size_t size) {
#if defined(_WIN32)
    DWORD n = GetTempPathA((DWORD)size, buffer);
    if (n == 0 || n >= size) buffer[0] = '\0';
#else
    const char* dir = getenv("TMPDIR");
    snprintf(buffer, size, "%s", dir != NULL && *dir != '\0' ? dir : "/tmp");
#endif
}

static int is_directory(const char* path) {
#if defined(_WIN32)
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

/* dir and name joined as the library joins them: a separator unless the
 * directory ends in one (an empty directory gets one too). */
static void join(char* path, size_t size, const char* dir, const char* name) {
    size_t n = strlen(dir);
    const size_t m = strlen(name);
    const int separator = n == 0 || dir[n - 1] != SEPARATOR;
    if (n + (size_t)separator + m + 1 > size) {
        path[0] = '\0';
        return;
    }
    memcpy(path, dir, n);
    if (separator) path[n++] = SEPARATOR;
    memcpy(path + n, name, m + 1);
}

static int compare_names(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

/* The names of this process's log files in dir (the process id is part of
 * each name), sorted; their count. */
static int find_logs(const char* dir, char names[MAX_LOGS][NAME_SIZE]) {
    char mark[32];
    char path[PATH_SIZE];
    int count = 0;
#if defined(_WIN32)
    WIN32_FIND_DATAA data;
    HANDLE h;
    snprintf(mark, sizeof mark, "_%lu_", (unsigned long)GetCurrentProcessId());
    join(path, sizeof path, dir, "*.log");
    h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        if (count < MAX_LOGS && strstr(data.cFileName, mark) != NULL)
            snprintf(names[count++], NAME_SIZE, "%s", data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
#else
    DIR* d = opendir(*dir != '\0' ? dir : "/");
    struct dirent* e;
    snprintf(mark, sizeof mark, "_%ld_", (long)getpid());
    (void)path;
    if (d == NULL) return 0;
    while ((e = readdir(d)) != NULL) {
        size_t n = strlen(e->d_name);
        if (count < MAX_LOGS && n > 4 && strcmp(e->d_name + n - 4, ".log") == 0 && strstr(e->d_name, mark) != NULL)
            snprintf(names[count++], NAME_SIZE, "%s", e->d_name);
    }
    closedir(d);
#endif
    qsort(names, (size_t)count, NAME_SIZE, compare_names);
    return count;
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
    static char names[MAX_LOGS][NAME_SIZE];
    char path[PATH_SIZE + NAME_SIZE];
    int i;
    const int count = find_logs(dir, names);
    if (count == 0) printf("no log file of this process in %s\n", dir);
    for (i = 0; i < count; ++i) {
        join(path, sizeof path, dir, names[i]);
        print_file(path);
    }
}

/* format comes last among the named parameters because va_start needs it there, so level and
   format are swapped for the export. The arguments must match the format's conversions in number
   and type. */
static void log_formatted(const char* file, int line, int level, const dvlogger_char16* format, ...) {
    va_list args;
    va_start(args, format);
    RuntimeInfoToLogfileArglist(file, line, format, level, args);
    va_end(args);
}

int main(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : "example-logs";
    static const dvlogger_char16 wide[] = {'w', 'i', 'd', 'e', ' ', 't', 'e', 'x', 't', ' ', 0x00E9, 0};
    static const dvlogger_char16 format[] = {'%', 's', ' ', 'h', 'a', 's', ' ', '%', 'd', ' ', 'i',
                                             't', 'e', 'm', 's', ',', ' ', '%', '#', 'x', 0};
    static const dvlogger_char16 name[] = {'q', 'u', 'e', 'u', 'e', 0};
    static const unsigned char bytes[] = {0x00, 0x0F, 0x10, 0xAB, 0xFF};
    static char temp[PATH_SIZE];
    const char* env_dir;
    const char* chosen;
    const char* where;
    char source[PATH_SIZE + 64];
    bool assertOn = false;
    int ok;
    int fell_back;

#if defined(_WIN32)
    /* Line feeds go out as they are, as on Linux. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    set_default_env("LOGGING_ENABLED_RUNTIME", "2");
    set_default_env("LOGGING_ENABLED_ASSERT", "1");
    env_dir = getenv("LOGGING_DIR");
    chosen = env_dir != NULL ? env_dir : arg;
    snprintf(source, sizeof source, env_dir != NULL ? "LOGGING_DIR" : "the directory argument");

    ok = InitializeLogger(&assertOn, 0, arg);
    /* The runtime log is on (LOGGING_ENABLED_RUNTIME is set); with the
     * assertion log on as well, a directory that could not be created gives
     * way to the temporary directory. */
    fell_back = assertOn && !is_directory(chosen);
    if (fell_back) {
        temp_dir(temp, sizeof temp);
        snprintf(source, sizeof source, "the temporary directory: %s from %s could not be created", chosen,
                 env_dir != NULL ? "LOGGING_DIR" : "the directory argument");
    }
    where = fell_back ? temp : chosen;
    if (!ok) {
        fprintf(stderr, "InitializeLogger failed: the logs could not be opened in %s (%s)\n", where, source);
        return 1;
    }
    printf("logging into %s (%s; runtime level %d, assertion log %s)\n", where, source, GetLoggingLevel(),
           assertOn ? "on" : "off");

    RuntimeInfoToLogfileA(__FILE__, __LINE__, "multibyte text\twith a tab and \"quotes\"", 1);
    RuntimeInfoToLogfile(__FILE__, __LINE__, wide, 2);
    log_formatted(__FILE__, __LINE__, 3, format, name, 42, 255);
    RuntimeInfoToLogfileBinary(__FILE__, __LINE__, bytes, sizeof bytes, 4);
    AssertToLogfile(__FILE__, __LINE__, "queue != NULL");
    SetLoggingLevel(5);
    printf("runtime level now %d\n\n", GetLoggingLevel());

    print_logs(where);
    return 0;
}
