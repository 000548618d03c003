/*
 * Gives a test a folder of its own under the system's temporary folder and reads and writes files
 * in it. The current directory belongs to the whole process, so two such objects must be destroyed
 * in the reverse order of their making.
 */
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/whole_file.h"

namespace kx::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
    : path_(fs::canonical(fs::temp_directory_path()) / "kx-XXXXXX"), previous_(fs::current_path()) {
    // mkdtemp replaces the six X in place, so path_ then holds the real name.
    if (!mkdtemp(path_.data())) throw std::system_error(errno, std::generic_category(), path_);
    fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
    // Errors are dropped because an exception leaving a destructor would end the test program.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::path(std::string_view name) const {
    return fs::path{path_} / name;
}

std::string ScratchFolder::write(std::string_view name, std::string_view bytes) const {
    const fs::path file = path(name);
    fs::create_directories(file.parent_path());
    std::ofstream{file, std::ios::binary} << bytes;
    return file;
}

std::string ScratchFolder::read(std::string_view name) const {
    return ReadFile(path(name));
}

bool ScratchFolder::has(std::string_view name) const {
    return fs::exists(path(name));
}

std::string ReadFile(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    EXPECT_TRUE(bytes) << "cannot read " << path;
    return bytes.value_or("");
}

}  // namespace kx::test
