// A temporary folder that a test works in, so that no test touches anything else.
#pragma once

#include <string>
#include <string_view>

namespace kx::test {

/// Makes a fresh folder the current directory; on destruction goes back and removes it with all it holds.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string path(std::string_view name) const;

    /// Writes a file, making the folders on its way, and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool has(std::string_view name) const;

private:
    std::string path_;
    std::string previous_;
};

/// The bytes of a file. Fails the running test when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace kx::test
