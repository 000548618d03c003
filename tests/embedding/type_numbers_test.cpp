// The numbers of registered types: how many can be registered at once, and when the number of one that is gone may
// name another.
#include <kx/classes.h>
#include <kx/globals.h>
#include <kx/modules.h>

#include <set>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

constexpr int kMoreThanEverFitAtOnce = 12'000;

class TypeNumbers : public EngineTest {
protected:
    MOXTYPE registerClass(const char* name) {
        return MOXREGISTERCLASS(instance(), name, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    }

    void unregister(const char* name) {
        ASSERT_EQ(MOXUNREGISTERTYPE(instance(), name), 0);
        ASSERT_EQ(MOXUNREGISTERCLEAN(instance(), nullptr), 0);
    }

    /// Registers and unregisters a class `rounds` times, and gives the numbers that it got; 0 stands for a failure.
    std::set<uint16_t> passingClasses(int rounds) {
        std::set<uint16_t> numbers;
        for (int round = 0; round < rounds; ++round) {
            const MOXTYPE type = registerClass("Passing");
            numbers.insert(MOX_TYPE_CODE(type) == MOX_TYPE_CLASS_OBJECT ? MOX_TYPE_NUMBER(type) : 0);
            unregister("Passing");
        }
        return numbers;
    }
};

// Only the types that exist at one time count against the limit, and a script's own types are numbered as before.
TEST_F(TypeNumbers, ClassesThatComeAndGoNeverRunOut) {
    const std::set<uint16_t> numbers = passingClasses(3 * kMoreThanEverFitAtOnce);
    EXPECT_EQ(numbers.count(0), 0);
    EXPECT_EQ(run("Type Pair\n    a As Integer\n    b As String\nEnd Type\n"
                  "Sub Main\n    Dim p As Pair\n    p.b = \"ok\"\n    Print p.b\nEnd Sub\n"),
              "ok\n");
}

// A loaded module and a Global of a class carry its number after the class is gone. Until both have let go, no other
// class gets it; then it comes back, once the fresh numbers are used up.
TEST_F(TypeNumbers, TheNumberOfAGoneClassWaitsForWhatHoldsIt) {
    const MOXTYPE kept = registerClass("Kept");
    const uint16_t number = MOX_TYPE_NUMBER(kept);
    ASSERT_EQ(compile("Dim k As Kept\nSub Main\n    Set k = Nothing\nEnd Sub\n").summary(), "");
    HMOXMODULE module = 0;
    ASSERT_EQ(MOXLOAD(instance(), kModuleFile, &module), 0);
    void* nothing = nullptr;
    ASSERT_EQ(MOXCREATEGLOBALEX(instance(), "held", kept, &nothing, 0), 0);
    unregister("Kept");

    EXPECT_EQ(passingClasses(kMoreThanEverFitAtOnce).count(number), 0);
    ASSERT_EQ(MOXUNLOAD(instance(), module), 0);
    EXPECT_EQ(passingClasses(kMoreThanEverFitAtOnce).count(number), 0);
    ASSERT_EQ(MOXFREEGLOBAL(instance(), "held"), 0);
    const std::set<uint16_t> numbers = passingClasses(kMoreThanEverFitAtOnce);
    EXPECT_EQ(numbers.count(number), 1);
    EXPECT_EQ(numbers.count(0), 0);
}

}  // namespace
}  // namespace kx::test
