/*
 * Keeps device settings and the administrations that supply default settings and take new ones,
 * recording these calls in the registry's journal. A caller gets a State from get_state, fills it
 * in and passes it to a Device or to apply_state; a Device journals the text of that record and
 * stores its own copy through CopyState. A list's position points into the list's own elements, so
 * copying has to move it as well. The registry's mutex guards the journal and the device counter
 * and is not recursive, so a function that takes it must not be called with it held.
 */
#include <functional>
#include <new>

#include "registry.h"

namespace Nimbrel400 {
namespace Admin {

void DeviceInfo::name(const std::string& name) { m_name = name; }
const std::string& DeviceInfo::name() const { return m_name; }

void LogFileConfig::logdir(const std::string& dir) { m_logdir = dir; }
const std::string& LogFileConfig::logdir() const { return m_logdir; }

DeviceAdmin::~DeviceAdmin() = default;

namespace {

// The position is the list's first element and the start of its data, or
// null and null for a list without elements.
bool PositionAtStart(const ElementList& list) {
    // An empty list passes only with both pointers null. Otherwise addresses are compared, not
    // text, so an equal string stored elsewhere does not count.
    if (list.elements.empty()) return list.pos_element == nullptr && list.pos_data == nullptr;
    return list.pos_element == &list.elements[0] && list.pos_data == list.elements[0].data.c_str();
}

std::string ListText(const ElementList& list) {
    return std::to_string(list.start) + "," + std::to_string(list.depth) + "," + (PositionAtStart(list) ? "1" : "0");
}

std::string StateText(const State& state) {
    return "name=" + state.info.name() + " logdir=" + state.log_file.logdir() +
           " mode=" + std::to_string(state.log_file.mode) + " limit=" + std::to_string(state.log_file.limit) +
           " filters=" + ListText(state.filters) + " sinks=" + ListText(state.sinks);
}

bool Within(const void* p, const void* begin, const void* end) {
    // The pointers may belong to unrelated strings; std::less orders those consistently, which the
    // built-in comparison does not promise.
    std::less<const void*> before;
    return !before(p, begin) && before(p, end);
}

// A copied list's position still points into the source list; move it to
// the same place in the copy, or to null when it was not inside the source.
void RebasePosition(const ElementList& source, ElementList& copy) {
    const Element* element = nullptr;
    const char* data = nullptr;
    for (size_t i = 0; i < source.elements.size(); ++i) {
        const std::string& text = source.elements[i].data;
        if (source.pos_element == &source.elements[i]) element = &copy.elements[i];
        // The extra 1 takes in the terminator: for "element 1", 9 bytes long, offsets 0 to 9 are
        // inside, and offset 9 lands on the copy's terminator.
        if (Within(source.pos_data, text.c_str(), text.c_str() + text.size() + 1))
            data = copy.elements[i].data.c_str() + (source.pos_data - text.c_str());
    }
    copy.pos_element = element;
    copy.pos_data = data;
}

void CopyState(const State& source, State& target) {
    target = source;
    // Runs after the assignment, because the rebased pointers must refer to the elements the
    // target now holds.
    RebasePosition(source.filters, target.filters);
    RebasePosition(source.sinks, target.sinks);
}

ElementList DefaultList(int count) {
    // The position stays null, so a list of one element reads "7,0,0" in the state text until the
    // caller sets it, while an empty list reads "7,0,1".
    ElementList list;
    list.start = 7;
    list.depth = 0;
    for (int i = 1; i <= count; ++i) list.elements.push_back(Element{"element " + std::to_string(i)});
    return list;
}

// Defaults that differ from what a registration sets, so that a test sees
// which fields the caller wrote.
State DefaultState() {
    Detail::Registry& registry = Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    Detail::JournalLocked(registry, "get_state");
    State state;
    state.log_file.mode = 0;
    state.log_file.limit = 0;
    state.filters = DefaultList(registry.stateElements);
    state.sinks = DefaultList(registry.stateElements);
    return state;
}

void JournalApplyState(int deviceSerial, const State& state) {
    Detail::Registry& registry = Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    Detail::JournalLocked(registry, "apply_state " + std::to_string(deviceSerial) + " " + StateText(state));
}

class MainAdmin final : public DeviceAdmin {
public:
    const char* kind() const override { return "main"; }
    // There is no device here to take the state.
    bool apply_state(const State& state) override {
        // Serial 0 marks the main administration; devices count from 1.
        JournalApplyState(0, state);
        return false;
    }
    State get_state() const override { return DefaultState(); }
};

}  // namespace

DeviceAdmin& main_device_admin() {
    // Placement into static storage means no destructor is registered, so the object stays usable
    // while other statics are destroyed.
    alignas(MainAdmin) static unsigned char storage[sizeof(MainAdmin)];
    static MainAdmin* admin = new (storage) MainAdmin;
    return *admin;
}

class Device::OwnAdmin final : public DeviceAdmin {
public:
    explicit OwnAdmin(Device& device) : m_device(device) {}
    const char* kind() const override { return "device"; }
    bool apply_state(const State& state) override {
        JournalApplyState(m_device.m_serial, state);
        // Taken only after JournalApplyState has released the same mutex; nesting the two would
        // deadlock.
        std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(Detail::GetRegistry().mutex);
        CopyState(state, m_device.m_state);
        return true;
    }
    State get_state() const override { return DefaultState(); }

private:
    Device& m_device;
};

Device::Device(const State& state) : m_admin(nullptr), m_serial(0) {
    // Judged on the caller's record: the copy's position is moved into the copy.
    const std::string text = StateText(state);
    CopyState(state, m_state);
    m_admin = new OwnAdmin(*this);
    Detail::Registry& registry = Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    // Numbered under the lock that also covers the entry, so serials rise in journal order.
    m_serial = ++registry.devices;
    Detail::JournalLocked(registry, "Device " + std::to_string(m_serial) + " " + text);
}

Device::~Device() {
    {
        Detail::Registry& registry = Detail::GetRegistry();
        std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
        Detail::JournalLocked(registry, "~Device " + std::to_string(m_serial));
    }
    delete m_admin;
}

DeviceAdmin& Device::device_admin() { return *m_admin; }
// Refers to the stored copy, so a later apply_state shows through it.
const State& Device::state() const { return m_state; }
int Device::serial() const { return m_serial; }

}  // namespace Admin
}  // namespace Nimbrel400
