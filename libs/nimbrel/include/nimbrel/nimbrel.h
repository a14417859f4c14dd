// Nimbrel 4.0, the tracing library: per-module guards, the administration
// of devices, and event logging into a device.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#if defined(NIMBREL_BUILDING)
#define NIMBREL_API __declspec(dllexport)
#else
#define NIMBREL_API __declspec(dllimport)
#endif
#else
#define NIMBREL_API __attribute__((visibility("default")))
#endif

namespace Quendle400 {
// Per-module guard of the time component; one static object in every source unit.
class NIMBREL_API QuendleInitExit {
public:
    QuendleInitExit();
    ~QuendleInitExit();
    QuendleInitExit(const QuendleInitExit&) = delete;
    QuendleInitExit& operator=(const QuendleInitExit&) = delete;

private:
    int m_serial;
};
}  // namespace Quendle400

namespace Nimbrel400 {

// Per-module guard of the tracing library; one static object in every
// source unit, after the QuendleInitExit guard.
class NIMBREL_API NimbrelInitExit {
public:
    NimbrelInitExit();
    ~NimbrelInitExit();
    NimbrelInitExit(const NimbrelInitExit&) = delete;
    NimbrelInitExit& operator=(const NimbrelInitExit&) = delete;

private:
    int m_serial;
};

namespace Admin {

class NIMBREL_API DeviceInfo {
public:
    void name(const std::string& name);
    const std::string& name() const;

private:
    std::string m_name;
};

class NIMBREL_API LogFileConfig {
public:
    void logdir(const std::string& dir);
    const std::string& logdir() const;

    int32_t mode = 0;
    int32_t limit = 0;  // -1: no limit

private:
    std::string m_logdir;
};

struct Element {
    std::string data;
};

// A list of elements with a read position in it.
struct ElementList {
    int64_t start = 0;
    const Element* pos_element = nullptr;
    const char* pos_data = nullptr;
    int64_t depth = 0;
    std::vector<Element> elements;
};

// The settings of a device.
struct State {
    DeviceInfo info;
    LogFileConfig log_file;
    ElementList filters;
    ElementList sinks;
};

class NIMBREL_API DeviceAdmin {
public:
    virtual ~DeviceAdmin();
    virtual const char* kind() const = 0;
    // Applies a state to the administered device(s); true when taken.
    virtual bool apply_state(const State& state) = 0;
    // A fresh state record, with the administration's defaults.
    virtual State get_state() const = 0;
};

// The process-wide administration.
NIMBREL_API DeviceAdmin& main_device_admin();

class NIMBREL_API Device {
public:
    explicit Device(const State& state);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceAdmin& device_admin();
    const State& state() const;
    int serial() const;

private:
    class OwnAdmin;
    State m_state;
    OwnAdmin* m_admin;
    int m_serial;
};

}  // namespace Admin

typedef int32_t Feature;

// What is written into a Logger's stream reaches the device of the event
// when the last copy of that Logger is destroyed.
class NIMBREL_API Logger {
public:
    struct Sink;
    explicit Logger(Sink* sink);
    Logger(const Logger& other);
    Logger& operator=(const Logger&) = delete;
    ~Logger();

    std::ostream* stream() const { return m_stream; }

private:
    std::ostream* m_stream;
    Sink* m_sink;
};

// The description of one event.
struct NIMBREL_API EventInfo {
    int32_t severity;   // -1..4
    int32_t category;   // -1..3
    int32_t verbosity;  // -1..3
    const char* file;
    const char* function;
    int32_t line;
    int32_t column;
    int64_t sequence;
    int64_t timestamp;
    int16_t channel;
    int32_t format;    // 0..3
    int32_t encoding;  // 0..2
    Admin::Device* device;

    // A Logger for the event's device.
    Logger logger(Feature feature) const;

    Logger operator<<(const char* const& text) const {
        Logger obtained = logger(0);
        if (obtained.stream() != nullptr) {
            if (text != nullptr)
                *obtained.stream() << text;
            else
                *obtained.stream() << "[NULL]";
        }
        Logger result(obtained);
        return result;
    }
};

// The module default event description.
NIMBREL_API extern const EventInfo& M;

}  // namespace Nimbrel400
