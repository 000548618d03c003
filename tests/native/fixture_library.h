// An engine whose scripts can declare the routines of fixture/fixture.c.
#pragma once

#include <filesystem>

#include "tests/support/engine_fixture.h"
#include "tests/support/locations.h"

namespace kx::test {

class FixtureLibraryTest : public EngineTest {
protected:
    /// Scripts write `Lib "./fixture.so"`.
    FixtureLibraryTest() { std::filesystem::create_symlink(BuiltPath("tests/libkxfixture.so"), "fixture.so"); }
};

}  // namespace kx::test
