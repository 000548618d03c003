// Runs each check of api_checks.c as a test of its own.
#include "tests/embedding/api_checks.h"

#include <gtest/gtest.h>

#include "tests/embedding/shapes/shapes.h"

void CheckEqual(const char* file, int line, intptr_t actual, intptr_t expected) {
    // The failure is recorded at the C caller's file and line and does not stop the check, so its
    // later steps, which free what it made, still run.
    if (actual != expected) ADD_FAILURE_AT(file, line) << actual << " instead of " << expected;
}

void CheckText(const char* file, int line, const char* actual, const char* expected) {
    if (std::string_view{actual} != expected)
        ADD_FAILURE_AT(file, line) << '"' << actual << "\" instead of \"" << expected << '"';
}

namespace {

using HostInC = testing::TestWithParam<const ApiCheck*>;

TEST_P(HostInC, Checks) {
    HMOX instance = nullptr;
    ASSERT_EQ(MOXINITIATE(&instance, 0), 0);
    GetParam()->run(instance);
    EXPECT_EQ(MOXTERMINATE(instance), 0);
    // Counted after the instance has ended, so that objects released by the ending itself are not
    // taken for leaks.
    EXPECT_EQ(ShapesAlive(), 0);
}

std::vector<const ApiCheck*> AllChecks() {
    std::vector<const ApiCheck*> checks;
    for (size_t index = 0; index < kApiCheckCount; ++index) checks.push_back(&kApiChecks[index]);
    for (size_t index = 0; index < kValueCheckCount; ++index) checks.push_back(&kValueChecks[index]);
    return checks;
}

// The names become parts of test names, so they must differ across both tables and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, HostInC, testing::ValuesIn(AllChecks()),
                         [](const auto& check) { return check.param->name; });

}  // namespace
