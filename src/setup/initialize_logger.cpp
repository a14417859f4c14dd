// InitializeLogger: the environment switches, the log directory, the
// tracing device and the opening of the logs.
#include "setup/initialize_logger.h"

#include <cstdlib>
#include <string>

#include "assert_log/assert_logger.h"
#include "dvlogger.h"
#include "nimbrel/nimbrel.h"
#include "ostrin/ostrin.h"
#include "platform/cancellation.h"
#include "platform/module_guards.h"
#include "runtime_log/runtime_logger.h"
#include "setup/create_singleton.h"
#include "setup/export_call.h"
#include "setup/process_state.h"

// Sets up both logs in one call made under g_initLock. Each step reads its environment variable
// and records its decision in the shared flags; the loggers are created even when their logs stay
// off. Then the directory is chosen and created, the tracing device is registered if forwarding is
// on, and the enabled logs are opened. g_initialized is set last, so a first call that fails
// midway is repeated in full by the next one.
DV_MODULE_GUARDS(DV_PRIORITY_OTHER_UNIT)

// The loggers' creation locks: built at load and destroyed at the library's
// end like every static object of the library, right after the detach work.
LibLock g_runtimeCreationLock DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_OTHER_UNIT));
LibLock g_assertCreationLock DV_INIT_PRIORITY(DV_PRIORITY_UNIT_OBJECTS(DV_PRIORITY_OTHER_UNIT));

namespace {

// The flags of set-up; read and written only under g_initLock.
bool g_initialized = false;         // a call has completed every step
bool g_runtimeFileEnabled = false;  // the runtime-information log is on
bool g_assertEnabled = false;       // the assertion decision
bool g_assertDecided = false;       // the decision has been made once

constexpr int kDirectoryMode = 0755;

// Under this test an empty value still counts: an empty LOGGING_ENABLED_RUNTIME turns the file on
// with level 0, as atoi finds no digits.
bool IsSet(const char* value) { return value != nullptr; }
bool IsSetAndNotEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

// The settings each registration gives both element lists of the device:
// no start, the position at the first element, a depth of 3. They are the
// values the tracing library expects from this device; what they mean is
// its own affair, and nothing here reads them back.
void PrepareList(Nimbrel400::Admin::ElementList& list) {
    list.start = 0;
    // Both positions point into the list's own elements, so the elements must not change after
    // this call.
    list.pos_element = list.elements.empty() ? nullptr : &list.elements.front();
    list.pos_data = list.elements.empty() ? nullptr : list.elements.front().data.c_str();
    list.depth = 3;
}

// Registers the device "dvlogger" with the directory, or updates it.
void RegisterDevice(const char* dir) {
    using namespace Nimbrel400::Admin;
    State state = main_device_admin().get_state();
    state.info.name(std::string("dvlogger"));
    state.log_file.logdir(std::string(dir));
    state.log_file.limit = -1;
    PrepareList(state.filters);
    PrepareList(state.sinks);
    if (Device* device = g_device.get())
        device->device_admin().apply_state(state);
    else
        g_device.adopt(new Device(state));
}

void RuntimeStep(bool forward, int level) {
    CreateSingleton(g_runtimeLogger, g_runtimeCreationLock);
    RuntimeLogger* logger = g_runtimeLogger.load(std::memory_order_acquire);
    if (forward) logger->EnableForwarding();
    const char* runtime = std::getenv("LOGGING_ENABLED_RUNTIME");
    if (IsSet(runtime)) {
        logger->SetLevel(std::atoi(runtime));
        g_runtimeFileEnabled = true;
    } else if (level > 0) {
        logger->SetLevel(level);
    }
}

void AssertStep(bool forward, int level, bool* assertEnabled) {
    if (g_assertDecided && level < 0) {
        if (assertEnabled != nullptr) *assertEnabled = g_assertEnabled;
        return;
    }
    CreateSingleton(g_assertLogger, g_assertCreationLock);
    if (forward) g_assertLogger.load(std::memory_order_acquire)->EnableForwarding();
    const bool decision = level > 0 || IsSetAndNotEmpty(std::getenv("LOGGING_ENABLED_ASSERT"));
    if (assertEnabled != nullptr) *assertEnabled = decision;
    g_assertEnabled = decision;
    g_assertDecided = true;
}

bool OpenLog(DvLogger* logger, const char* dir) {
    if (logger == nullptr) return false;
    logger->SetLogDirectory(dir);
    return logger->OpenLogFile();
}

bool InitializeLocked(bool* assertEnabled, int level, const char* defaultDir) {
    const bool forward = IsSetAndNotEmpty(std::getenv("LOGGING_ENABLED_NIMBREL"));
    if (!g_initialized || level >= 0) RuntimeStep(forward, level);
    AssertStep(forward, level, assertEnabled);
    if (g_initialized && defaultDir == nullptr) return true;

    const char* logDir = std::getenv("LOGGING_DIR");
    const char* chosen = IsSet(logDir) ? logDir : defaultDir;
    const bool created = chosen != nullptr && CreateLogDirectory(chosen);
    if (forward) RegisterDevice(chosen != nullptr ? chosen : "");

    char tempDir[kDirSize];
    if (!created && g_runtimeFileEnabled && g_assertEnabled) {
        OstrinA500::SAnsiString name = OstrinA500::SFileSys::getTempDirname();
        tempDir[0] = '\0';
        if (name.isEmpty()) return false;
        name.toMBCS(tempDir, sizeof tempDir);
        chosen = tempDir;
    }

    if (g_runtimeFileEnabled && !OpenLog(g_runtimeLogger.load(std::memory_order_acquire), chosen)) return false;
    if (g_assertEnabled && !OpenLog(g_assertLogger.load(std::memory_order_acquire), chosen)) return false;
    g_initialized = true;
    return true;
}

}  // namespace

bool CreateLogDirectory(const char* dir) {
    OstrinA500::SAnsiString path;
    path.fromMBCS(dir);
    return dvplatform::ResultOrFailure(
        [&] {
            OstrinA500::SFileSys::makeDirectories(path, kDirectoryMode);
            return true;
        },
        [] { return false; });
}

namespace {

// A step that throws fails the call.
bool InitializeUnderLock(bool* assertEnabled, int level, const char* defaultDir) {
    CriticalSectionLock lock(g_initLock.get());
    return dvplatform::ResultOrFailure([&] { return InitializeLocked(assertEnabled, level, defaultDir); },
                                       [] { return false; });
}

}  // namespace

extern "C" DVLOGGER_API bool InitializeLogger(bool* assertEnabled, int level, const char* defaultDir) {
    return RunExportOr(false, InitializeUnderLock, assertEnabled, level, defaultDir);
}
