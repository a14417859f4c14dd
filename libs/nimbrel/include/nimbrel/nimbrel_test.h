// Test interface of the Nimbrel stand-in: journals of what the library did
// with the tracing library, and switches for its behaviour.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nimbrel/nimbrel.h"

namespace Nimbrel400 {
namespace Test {

// Journal entries, in order:
//   "QuendleInitExit <serial>", "~QuendleInitExit <serial>"
//   "NimbrelInitExit <serial>", "~NimbrelInitExit <serial>"
//     (serials count the guards of each kind from 1 in order of construction)
//   "get_state"
//   "Device <serial> " + state text, "~Device <serial>"
//   "apply_state <device serial> " + state text
//   "logger <feature> device=<serial or 0>"
//   "Logger copy", "~Logger"
//   "deliver <device serial> <line bytes>"
// where state text is "name=<name> logdir=<dir> mode=<m> limit=<l>
// filters=<start>,<depth>,<pos ok> sinks=<start>,<depth>,<pos ok>"; pos ok
// is 1 when the position is the first element and its data (or both null
// for a list without elements), else 0.
// The memory records (the journal, the delivered lines and the logger
// requests) are kept whole from the first call of any function below on.
// Before it, each keeps only its latest 1000 items, so that a host that
// forwards every line for ever holds a bounded amount; the lines themselves
// are then only counted (DeliveredTotal).
// When the environment variable DVLOGGER_TEST_JOURNAL names a file, every
// entry is also appended to that file at once as "nimbrel: <entry>".
NIMBREL_API std::vector<std::string> Journal();
NIMBREL_API void ClearJournal();

struct Delivered {
    int device;  // serial of the device
    std::string line;
};
// The lines delivered to devices, in order.
NIMBREL_API std::vector<Delivered> DeliveredLines();
NIMBREL_API void ClearDelivered();
// The number of lines delivered in the process, kept or not; not cleared.
NIMBREL_API std::size_t DeliveredTotal();

// The event descriptions that EventInfo::logger was called on, in order.
NIMBREL_API std::vector<EventInfo> LoggerRequests();

// The module default event description M, writable.
NIMBREL_API EventInfo& ModuleDefault();

// When set, EventInfo::logger returns Loggers without a stream.
NIMBREL_API void SetLoggersWithoutStream(bool on);

// The defaults that get_state puts into the lists of a fresh record: each
// list gets this many elements.
NIMBREL_API void SetStateElements(int count);

}  // namespace Test
}  // namespace Nimbrel400
