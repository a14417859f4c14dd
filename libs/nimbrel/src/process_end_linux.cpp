#include "registry.h"

namespace Nimbrel400 {
namespace Detail {

// exit() ends no thread: a held lock is released by its owner.
bool ProcessEnding() { return false; }

}  // namespace Detail
}  // namespace Nimbrel400
