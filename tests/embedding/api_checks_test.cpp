// Runs each check of api_checks.c as a test of its own.
#include "tests/embedding/api_checks.h"

#include <gtest/gtest.h>

#include "tests/embedding/shapes/shapes.h"

void CheckEqual(const char* file, int line, intptr_t actual, intptr_t expected) {
    if (actual != expected) ADD_FAILURE_AT(file, line) << actual << " instead of " << expected;
}

void CheckText(const char* file, int line, const char* actual, const char* expected) {
    if (std::string_view{actual} != expected)
        ADD_FAILURE_AT(file, line) << '"' << actual << "\" instead of \"" << expected << '"';
}

namespace {

using HostInC = testing::TestWithParam<size_t>;

TEST_P(HostInC, Checks) {
    HMOX instance = nullptr;
    ASSERT_EQ(MOXINITIATE(&instance, 0), 0);
    kApiChecks[GetParam()].run(instance);
    EXPECT_EQ(MOXTERMINATE(instance), 0);
    EXPECT_EQ(ShapesAlive(), 0);
}

INSTANTIATE_TEST_SUITE_P(, HostInC, testing::Range<size_t>(0, kApiCheckCount),
                         [](const auto& check) { return kApiChecks[check.param].name; });

}  // namespace
