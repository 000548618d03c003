// An engine with a few classes to compile against. Their routines note each call, and their objects are counted.
//
//     Box      Value (the default), Title, Item(index), Entry(key), Partner, the read-only Child, Scale, Take, Legacy
//     Crate    derives from Box
//     Seal     is final and refuses Set; it has no members
//     Amount   has operator methods, and is never read through a default member
//     Eager    derives from Box, and every As of it means As New
//     Feet and Metres derive from Length, and convert into each other
//     Loose    is bound at run time: "self" is the object, and any other member is one Long that they all share
#pragma once

#include <kx/registration.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace kx::test {

class HostClassesTest : public EngineTest {
protected:
    HostClassesTest();
    /// Expects that every object has been released.
    void TearDown() override;

    /// The calls noted since the last time, with blanks between them.
    static std::string takeCalls();
    static void noteCall(const std::string& call);

    /// Registers a global procedure by its address.
    template <class Routine>
    void addProcedure(const char* name, Routine* routine, std::vector<MOXTYPE> resultAndParameters, int flags = 0) {
        const auto count = static_cast<int16_t>(resultAndParameters.size() - 1);
        ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), static_cast<uint16_t>(flags | MOX_PROC_ADDRESS), name, count,
                                       resultAndParameters.data(), MOX_PROC_ROUTINE(routine), 0),
                  0);
    }
};

}  // namespace kx::test
