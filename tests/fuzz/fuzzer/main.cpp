// The libFuzzer program. The first argument chooses the target; libFuzzer passes over those that start with "--".
//
//     fuzzer --NAME --seeds SOURCE_TREE FOLDER     writes the target's seeds and cases into a folder
//     fuzzer --NAME [libFuzzer's arguments]        fuzzes, or runs the inputs that are named
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzzer/text_mutator.h"
#include "tests/fuzz/targets/targets.h"

namespace {

using namespace kx::fuzz;

// LLVMFuzzerInitialize sets this before any input arrives, or ends the process if it cannot, so
// the callbacks below dereference it without a check.
const Target* chosen = nullptr;

[[noreturn]] void ListTargets() {
    std::fputs("fuzz: the targets are", stderr);
    for (const Target* target : AllTargets()) std::fprintf(stderr, " %s", target->name);
    std::fputs("\n", stderr);
    std::exit(2);
}

[[noreturn]] void WriteSeeds(const std::string& sourceTree, const std::string& folder) {
    int number = 0;
    for (const std::string& input : KnownInputs(*chosen, sourceTree)) {
        WriteFile(folder + "/seed-" + std::to_string(++number), input);
    }
    // Leaving here keeps libFuzzer from starting up and taking the source tree and the folder for
    // its own corpus arguments.
    std::exit(0);
}

std::string_view AsText(const uint8_t* bytes, size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* count, char*** values) {
    const std::vector<std::string> arguments(*values + 1, *values + *count);
    for (const Target* target : AllTargets()) {
        // The whole argument has to match, so a misspelt name leaves `chosen` null and ends in the
        // list of targets.
        if (!arguments.empty() && arguments[0] == std::string{"--"} + target->name) chosen = target;
    }
    if (!chosen) ListTargets();
    if (arguments.size() == 4 && arguments[1] == "--seeds") WriteSeeds(arguments[2], arguments[3]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    RunTarget(*chosen, AsText(bytes, size));
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* bytes, size_t size, size_t room);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* bytes, size_t size, size_t room, unsigned seed) {
    // Seeds divisible by four still get byte changes, so that the source target also sees text
    // that is broken within a word.
    if (chosen != &kSourceTarget || seed % 4 == 0) return LLVMFuzzerMutate(bytes, size, room);
    // The copy serves as its own donor, and it has to outlive the call because `bytes` is
    // overwritten with the result.
    const std::string text{AsText(bytes, size)};
    // `copy` writes at most `room` characters and returns how many it wrote, so a longer result is
    // cut short.
    return MutateText(text, text, seed).copy(reinterpret_cast<char*>(bytes), room);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t firstSize, const uint8_t* second,
                                            size_t secondSize, uint8_t* result, size_t room, unsigned seed) {
    // Zero tells libFuzzer that nothing was made, and it tries another mutation.
    if (chosen != &kSourceTarget) return 0;
    return MutateText(std::string{AsText(first, firstSize)}, AsText(second, secondSize), seed)
        .copy(reinterpret_cast<char*>(result), room);
}
