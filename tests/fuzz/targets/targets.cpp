/*
 * Gathers the inputs that a fuzz target starts from, and checks the heap around a run. KnownInputs
 * hands the .kxs texts under tests/scripts to the target's seed function, then appends the files
 * kept under tests/fuzz/cases in a folder of the target's name. A failed check goes through
 * Require, which aborts the process, so RunTarget and WriteFile have no result to return.
 */
#include "tests/fuzz/targets/targets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/heap/heap.h"
#include "platform/files/whole_file.h"

namespace kx::fuzz {
namespace {

namespace fs = std::filesystem;

/// Those in a folder and below it, in the order of their names. An empty extension stands for any.
Inputs ReadFiles(const fs::path& folder, std::string_view extension) {
    if (!fs::exists(folder)) return {};
    // Directory iteration has no fixed order; the set sorts the paths, so that inputs come in the
    // same order on each run.
    std::set<fs::path> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator{folder}) {
        if (entry.is_regular_file() && entry.path().native().ends_with(extension)) paths.insert(entry.path());
    }
    Inputs contents;
    for (const fs::path& path : paths) contents.push_back(platform::ReadWholeFile(path).value());
    return contents;
}

}  // namespace

std::span<const Target* const> AllTargets() {
    static constexpr const Target* kTargets[] = {
        &kSourceTarget, &kModuleTarget, &kVerifierTarget, &kScriptFileTarget, &kRewrittenScriptFileTarget,
        &kFormatTarget, &kBitmapTarget, &kLinkTarget,     &kPatternTarget,    &kDialogTarget};
    return kTargets;
}

void RunTarget(const Target& target, std::string_view input) {
    const size_t blocks = LiveBlockCount();
    target.run(input);
    Require(LiveBlockCount() == blocks, "every heap block is freed");
}

Inputs KnownInputs(const Target& target, const std::string& sourceTree) {
    const fs::path tests = fs::path{sourceTree} / "tests";
    Inputs inputs = target.seeds(ReadFiles(tests / "scripts", ".kxs"));
    for (std::string& input : ReadFiles(tests / "fuzz/cases" / target.name, "")) inputs.push_back(std::move(input));
    return inputs;
}

void Require(bool holds, const char* expectation) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: expected that %s\n", expectation);
    std::abort();
}

std::string_view TakeLine(std::string_view& input) {
    const std::string_view line = input.substr(0, input.find('\n'));
    // With "ab\ncd" this drops three bytes and leaves "cd". With "cd" alone there is no line end,
    // and the minimum keeps the cut at two bytes, within the input.
    input.remove_prefix(std::min(line.size() + 1, input.size()));
    return line;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream file{path, std::ios::binary};
    // Flushed before the test, so that an error in writing out buffered bytes is seen too.
    Require(static_cast<bool>(file << bytes << std::flush), "a file can be written in the current directory");
}

}  // namespace kx::fuzz
