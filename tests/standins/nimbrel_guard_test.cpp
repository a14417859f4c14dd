// The per-module guards: serials per kind in order of construction, and a
// journal entry for each construction and destruction.
#include <gtest/gtest.h>

#include <memory>

#include "nimbrel/nimbrel.h"
#include "nimbrel/nimbrel_test.h"

namespace {

using Nimbrel400::NimbrelInitExit;
using Quendle400::QuendleInitExit;
using Strings = std::vector<std::string>;

// The only test of this process that builds guards, so their serials start at 1.
TEST(NimbrelGuards, SerialsCountEachKindFromOneAndDestructionIsJournalled) {
    Nimbrel400::Test::ClearJournal();
    {
        QuendleInitExit q1;
        NimbrelInitExit n1;
        QuendleInitExit q2;
        auto n2 = std::make_unique<NimbrelInitExit>();
        NimbrelInitExit n3;
        n2.reset();  // out of order: the serial goes with the object
    }
    EXPECT_EQ(Nimbrel400::Test::Journal(),
              (Strings{"QuendleInitExit 1", "NimbrelInitExit 1", "QuendleInitExit 2", "NimbrelInitExit 2",
                       "NimbrelInitExit 3", "~NimbrelInitExit 2", "~NimbrelInitExit 3", "~QuendleInitExit 2",
                       "~NimbrelInitExit 1", "~QuendleInitExit 1"}));
}

}  // namespace
