// The packed depth that the verifier walks the stack with must agree with plain arithmetic on its two halves, for the
// effect of every opcode, at the depths near each edge of either half.
#include "engine/core/modules/stack_depth.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/modules/opcodes.h"

namespace kx::test {
namespace {

using namespace stack_depth;

TEST(StackDepth, AppliesEveryFixedEffectAsItsHalvesWould) {
    std::set<std::pair<Depth, Depth>> effects;
    for (const OpcodeInfo& info : OpcodeTable) effects.insert({info.stack.taken(), info.stack.given()});
    // What a slot or a variant more or less does at every edge, whatever the opcodes of today take.
    for (const Depth taken : {Pack(1, 0), Pack(0, 1), Pack(255, 0), Pack(0, 255), Pack(255, 255)}) {
        effects.insert({taken, 0});
        effects.insert({0, taken});
    }
    std::vector<unsigned> depths;
    for (unsigned n = 0; n <= 260; ++n) depths.push_back(n);
    for (unsigned n = kMaxDepth - 260; n <= kMaxDepth; ++n) depths.push_back(n);

    for (const auto& [taken, given] : effects) {
        const unsigned takenSlots = taken & 0xFFFF, takenVariants = taken >> 16;
        const unsigned givenSlots = given & 0xFFFF, givenVariants = given >> 16;
        int faults = 0;
        for (const unsigned slots : depths) {
            for (const unsigned variants : depths) {
                const bool fits = slots >= takenSlots && variants >= takenVariants &&
                                  slots - takenSlots + givenSlots <= kMaxDepth &&
                                  variants - takenVariants + givenVariants <= kMaxDepth;
                Depth after = 0;
                const bool applied = ApplyFixed(Pack(slots, variants), taken, given, after);
                const Depth expected =
                    fits ? Pack(slots - takenSlots + givenSlots, variants - takenVariants + givenVariants) : 0;
                if (applied != fits || (fits && after != expected)) {
                    ADD_FAILURE() << "taking " << std::hex << taken << " and giving " << given << " at " << slots
                                  << " slots and " << variants << " variants";
                    if (++faults == 5) break;
                }
            }
            if (faults == 5) break;
        }
        // The marks of a depth that is not known pass nothing on.
        for (const Depth unknown : {Depth{0xFFFFFFFF}, Depth{0xFFFFFFFE}}) {
            Depth after = 0;
            EXPECT_FALSE(ApplyFixed(unknown, taken, given, after)) << std::hex << taken << " " << given;
        }
    }
}

}  // namespace
}  // namespace kx::test
