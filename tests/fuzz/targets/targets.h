// The fuzz targets. Each takes any bytes at all, and ends the process if it finds something wrong.
// The fuzzer drives them with inputs of its own making; the ordinary tests replay the inputs that once found a fault.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::fuzz {

using Inputs = std::vector<std::string>;

struct Target {
    const char* name;
    /// It may make files in the current directory.
    void (*run)(std::string_view input);
    /// Sound inputs to start from, given the texts of the test scripts.
    Inputs (*seeds)(const Inputs& scripts);
};

extern const Target kSourceTarget;
extern const Target kModuleTarget;
extern const Target kVerifierTarget;
extern const Target kScriptFileTarget;
extern const Target kRewrittenScriptFileTarget;
extern const Target kFormatTarget;
extern const Target kBitmapTarget;
extern const Target kLinkTarget;
extern const Target kPatternTarget;
extern const Target kDialogTarget;

std::span<const Target* const> AllTargets();

/// Runs a target on one input, and requires that it leaves nothing in low memory, where no sanitizer looks for leaks.
void RunTarget(const Target& target, std::string_view input);

/// A target's seeds, followed by its cases.
Inputs KnownInputs(const Target& target, const std::string& sourceTree);

/// Ends the process, saying what was expected, unless it holds.
void Require(bool holds, const char* expectation);

/// Takes a line from the front of an input, and gives it without its end.
std::string_view TakeLine(std::string_view& input);

void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace kx::fuzz
