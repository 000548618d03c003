/*
 * Draws pseudo-random numbers from a seed attached to the thread, so that each thread follows its
 * own sequence. The sign of the argument tells rnd whether to reseed, repeat or advance, and
 * randomize sets a new seed; both step it with NextRandom. Until it is reseeded, a thread starts
 * from seed 0.
 */
#include "engine/runtime/numbers/random.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "engine/core/instance/thread.h"
#include "engine/runtime/arguments.h"
#include "engine/runtime/dates/clock_builtins.h"

namespace kx::runtime {
namespace {

struct RandomState {
    int32_t seed = 0;
    std::optional<float> last;
};

/// One step of the multiplicative generator 16807 mod 2^31 - 1, split so that nothing overflows 32 bits.
float NextRandom(int32_t& seed) {
    constexpr int32_t kMultiplier = 16807;
    constexpr int32_t kModulus = INT32_MAX;
    constexpr int32_t kQuotient = kModulus / kMultiplier;
    constexpr int32_t kRemainder = kModulus % kMultiplier;
    constexpr float kScale = 0x1p-31F;
    constexpr float kLargestBelowOne = 1 - 0x1p-24F;

    seed = kMultiplier * (seed % kQuotient) - kRemainder * (seed / kQuotient);
    // A seed of 0 would stay 0 forever, so it continues as seed 1 would, with 16807.
    if (seed == 0) seed = kMultiplier;
    if (seed < 0) seed += kModulus;
    // The highest seeds round up to 1 as Singles, which would make Int(Rnd * n) reach n.
    return std::min(static_cast<float>(seed) * kScale, kLargestBelowOne);
}

}  // namespace

float rnd(moxThread& thread, const Variant& number) {
    const int32_t request = IsMissing(number) ? 1 : ConvertArgument(thread, number, VarType::Long).value.longInteger;
    RandomState& state = thread.attached<RandomState>();
    // The same negative number therefore restarts the same sequence.
    if (request < 0) state.seed = request;
    if (request != 0 || !state.last) state.last = NextRandom(state.seed);
    return *state.last;
}

void randomize(moxThread& thread, const Variant& number) {
    int32_t seed = IsMissing(number)
                       ? static_cast<int32_t>(timer())
                       : std::bit_cast<int32_t>(float{ConvertArgument(thread, number, VarType::Single).value.single});
    NextRandom(seed);
    // The last number drawn is left alone, so a request of 0 still repeats it.
    thread.attached<RandomState>().seed = seed;
}

}  // namespace kx::runtime
