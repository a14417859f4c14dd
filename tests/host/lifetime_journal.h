// Reading the order of construction and destruction out of a journal file:
// the guard pairs of the library's units, the destroyed lock wrappers and
// the tracing device, between two of the test's marks; and the parent's
// half of the lifetime tests, which checks them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_library.h"

namespace dvhost {

// The units in order of construction: the assertion unit, the core and
// set-up unit, the runtime unit, then the others.
inline std::string UnitLabel(std::size_t index) {
    switch (index) {
        case 0:
            return "assert unit";
        case 1:
            return "core unit";
        case 2:
            return "runtime unit";
        default:
            return "other unit " + std::to_string(index);
    }
}

// The lines after the mark "test: from" and before "test: to" (to the end
// when to is empty).
inline std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                        const std::string& to) {
    std::vector<std::string> section;
    bool inside = from.empty();
    for (const std::string& line : lines) {
        if (line == "test: " + from) {
            inside = true;
            continue;
        }
        if (!to.empty() && line == "test: " + to) break;
        if (inside) section.push_back(line);
    }
    return section;
}

inline bool Parse(const std::string& line, const std::string& prefix, std::string& rest) {
    if (line.rfind(prefix, 0) != 0) return false;
    rest = line.substr(prefix.size());
    return true;
}

// What a journal section says about lifetime, as readable events:
// "+Quendle <unit>", "~Nimbrel <unit>", "~CS static", "~CS heap", "+Device",
// "~Device". Units are named by the order in which their Quendle guards
// were built, which the construction section gives.
class LifetimeReader {
public:
    LifetimeReader(const std::vector<std::string>& construction, const ImageRange& image) : m_image(image) {
        std::string serial;
        for (const std::string& line : construction)
            if (Parse(line, "nimbrel: QuendleInitExit ", serial)) m_units.emplace(serial, m_units.size());
    }

    std::size_t units() const { return m_units.size(); }

    std::vector<std::string> Events(const std::vector<std::string>& section) {
        std::vector<std::string> events;
        std::string rest;
        for (const std::string& line : section) {
            if (Parse(line, "nimbrel: QuendleInitExit ", rest))
                events.push_back("+Quendle " + Unit(rest));
            else if (Parse(line, "nimbrel: NimbrelInitExit ", rest))
                events.push_back("+Nimbrel " + Unit(rest));
            else if (Parse(line, "nimbrel: ~QuendleInitExit ", rest))
                events.push_back("~Quendle " + Unit(rest));
            else if (Parse(line, "nimbrel: ~NimbrelInitExit ", rest))
                events.push_back("~Nimbrel " + Unit(rest));
            else if (Parse(line, "nimbrel: Device ", rest))
                events.push_back("+Device");
            else if (Parse(line, "nimbrel: ~Device ", rest))
                events.push_back("~Device");
            else if (Parse(line, "ostrin: CS_Wrapper::~CS_Wrapper ", rest)) {
                uintptr_t address = 0;
                std::istringstream(rest) >> std::hex >> address;
                const bool isStatic = m_image.contains(address);
                (isStatic ? m_staticLocks : m_heapLocks).push_back(address);
                events.push_back(isStatic ? "~CS static" : "~CS heap");
            }
        }
        return events;
    }

    // Addresses of the destroyed locks seen by Events, in order.
    const std::vector<uintptr_t>& staticLocks() const { return m_staticLocks; }
    const std::vector<uintptr_t>& heapLocks() const { return m_heapLocks; }

private:
    // Serials of Quendle and Nimbrel guards run alike when every unit
    // builds its pair: the n-th pair holds serial n of each kind.
    std::string Unit(const std::string& serial) const {
        auto it = m_units.find(serial);
        return it == m_units.end() ? "unknown guard " + serial : UnitLabel(it->second);
    }

    ImageRange m_image;
    std::map<std::string, std::size_t> m_units;
    std::vector<uintptr_t> m_staticLocks;
    std::vector<uintptr_t> m_heapLocks;
};

// The construction at load: each unit's Quendle guard, then its Nimbrel
// guard, unit after unit; nothing else that the journal shows.
inline std::vector<std::string> ExpectedLoad(std::size_t units) {
    std::vector<std::string> events;
    for (std::size_t i = 0; i < units; ++i) {
        events.push_back("+Quendle " + UnitLabel(i));
        events.push_back("+Nimbrel " + UnitLabel(i));
    }
    return events;
}

// The destruction at unloading or process end. After set-up the detach
// work deletes both loggers (their own locks), except at the end of a
// Windows process; then the loggers' creation locks go, built at load
// whether set-up ran or not; the device comes between the runtime unit and
// the core unit.
inline std::vector<std::string> ExpectedUnload(std::size_t units, bool loggersDeleted, bool device) {
    std::vector<std::string> events;
    if (loggersDeleted) events.insert(events.end(), {"~CS heap", "~CS heap"});
    events.insert(events.end(), {"~CS static", "~CS static"});
    for (std::size_t i = units; i-- > 3;) {
        events.push_back("~Nimbrel " + UnitLabel(i));
        events.push_back("~Quendle " + UnitLabel(i));
    }
    events.push_back("~CS static");  // g_levelLock
    events.insert(events.end(), {"~Nimbrel runtime unit", "~Quendle runtime unit"});
    if (device) events.push_back("~Device");
    events.push_back("~CS static");  // g_initLock
    events.insert(events.end(),
                  {"~Nimbrel core unit", "~Quendle core unit", "~Nimbrel assert unit", "~Quendle assert unit"});
    return events;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

// The journal between two of the test's marks, as Between takes them.
struct Section {
    const char* from;
    const char* to;
};

// A lifetime scenario as the parent sees it: what the child does, and the
// marks that cut the child's journal into the construction at load, the
// set-up, and the destruction at unloading or at process end.
struct LifetimeRun {
    bool initialize;  // InitializeLogger with both logs on
    bool forward;     // and with LOGGING_ENABLED_NIMBREL set
    Section construction;
    Section setup;
    Section ending;
};

// The parent's half of a lifetime test: runs the current test again in a
// child with both logs on in logs, the stand-ins' journal in journal, and
// checks the order of construction and destruction that the journal shows.
inline void ExpectLifetimeInChild(const LifetimeRun& run, const std::string& journal, const std::string& logs) {
    ASSERT_EQ(RunThisTestInChild(
                  {Set(kJournalVariable, journal), Set("LOGGING_ENABLED_RUNTIME", "1"),
                   Set("LOGGING_ENABLED_ASSERT", "1"), Set("LOGGING_DIR", logs),
                   run.forward ? Set("LOGGING_ENABLED_NIMBREL", "1") : Unset("LOGGING_ENABLED_NIMBREL")}),
              0);

    const std::vector<std::string> lines = ReadJournal(journal);
    const ImageRange image = ImageFromJournal(lines);
    ASSERT_LT(image.begin, image.end) << Lines(lines);

    const std::vector<std::string> construction = Between(lines, run.construction.from, run.construction.to);
    LifetimeReader reader(construction, image);
    // Assertion unit, core and set-up unit, runtime unit and at least one more.
    EXPECT_GE(reader.units(), 4u);
    EXPECT_EQ(reader.Events(construction), ExpectedLoad(reader.units())) << Lines(lines);

    // Set-up builds the device when it forwards, and destroys nothing.
    const bool device = run.initialize && run.forward;
    EXPECT_EQ(reader.Events(Between(lines, run.setup.from, run.setup.to)),
              device ? std::vector<std::string>{"+Device"} : std::vector<std::string>{})
        << Lines(lines);

    const bool unloaded = *run.ending.to != '\0';
    const bool loggersDeleted = run.initialize && (unloaded || platform::ProcessEndDeletesLoggers());
    EXPECT_EQ(reader.Events(Between(lines, run.ending.from, run.ending.to)),
              ExpectedUnload(reader.units(), loggersDeleted, device))
        << Lines(lines);
    if (unloaded) {
        // Unloaded before the end: nothing of the library is left for the
        // end of the process.
        EXPECT_TRUE(reader.Events(Between(lines, run.ending.to, "")).empty()) << Lines(lines);
    }

    // Four different static locks (the two creation locks, g_levelLock,
    // g_initLock); the deleted loggers' locks are two more.
    const std::set<uintptr_t> statics(reader.staticLocks().begin(), reader.staticLocks().end());
    EXPECT_EQ(statics.size(), 4u);
    const std::set<uintptr_t> heap(reader.heapLocks().begin(), reader.heapLocks().end());
    EXPECT_EQ(heap.size(), loggersDeleted ? 2u : 0u);
}

}  // namespace dvhost
