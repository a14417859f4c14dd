/*
 * Journals the construction and destruction of the guard objects, with a separate count for each
 * of the two kinds. A guard keeps the serial it drew when built, so its closing entry can be
 * matched to its opening one.
 */
#include "registry.h"

namespace {

// Serials are taken under the journal's lock, so that they follow the
// order of the journal entries.
int JournalNewGuard(int Nimbrel400::Detail::Registry::*counter, const char* kind) {
    Nimbrel400::Detail::Registry& registry = Nimbrel400::Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    const int serial = ++(registry.*counter);
    Nimbrel400::Detail::JournalLocked(registry, std::string(kind) + " " + std::to_string(serial));
    return serial;
}

// Leaves the count alone, so a serial is not reused after its guard ends.
void JournalGuardEnd(const char* kind, int serial) {
    Nimbrel400::Detail::Registry& registry = Nimbrel400::Detail::GetRegistry();
    std::lock_guard<Nimbrel400::Detail::RegistryMutex> lock(registry.mutex);
    Nimbrel400::Detail::JournalLocked(registry, std::string("~") + kind + " " + std::to_string(serial));
}

}  // namespace

namespace Quendle400 {

QuendleInitExit::QuendleInitExit()
    : m_serial(JournalNewGuard(&Nimbrel400::Detail::Registry::quendleGuards, "QuendleInitExit")) {}

QuendleInitExit::~QuendleInitExit() { JournalGuardEnd("QuendleInitExit", m_serial); }

}  // namespace Quendle400

namespace Nimbrel400 {

NimbrelInitExit::NimbrelInitExit() : m_serial(JournalNewGuard(&Detail::Registry::nimbrelGuards, "NimbrelInitExit")) {}

NimbrelInitExit::~NimbrelInitExit() { JournalGuardEnd("NimbrelInitExit", m_serial); }

}  // namespace Nimbrel400
