#include "tests/compiler/corpus.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/locations.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFolders() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator{SourcePath("tests/scripts")}) {
        if (entry.is_directory()) names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CorpusScripts(const std::string& folder) {
    std::vector<std::string> paths;
    for (const fs::path& file : fs::directory_iterator{SourcePath("tests/scripts/" + folder)}) {
        if (file.extension() == ".kxs" && ReadFile(file).find("' expect") != std::string::npos) paths.push_back(file);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace kx::test
