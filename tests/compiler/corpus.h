// The scripts under tests/scripts, as material for tests of the compiler itself.
#pragma once

#include <string>
#include <vector>

namespace kx::test {

/// The names of its folders, in order.
std::vector<std::string> CorpusFolders();

/// The full paths of the scripts in one of them that are tests, and not just included or called; in order.
std::vector<std::string> CorpusScripts(const std::string& folder);

}  // namespace kx::test
