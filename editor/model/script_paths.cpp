#include "editor/model/script_paths.h"

#include <kx/host.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/paths.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::editor {

std::string CanonicalPath(std::string_view written) {
    if (written.empty()) return {};
    const platform::NativePath full = platform::ResolveFullHostPath(written);
    if (!full) return {};
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(full.text, error);
    return error ? full.text : canonical.string();
}

bool HasScriptExtension(std::string_view path) {
    return platform::EqualsIgnoringCase(platform::ExtensionOf(path), "kxs");
}

std::string ModuleNameOf(std::string_view path) {
    const std::string_view stem = platform::WithoutExtension(platform::FileNameOf(path));
    return std::string{platform::WholeCharactersPrefix(platform::FromUtf8Losslessly(stem), MOX_NAME_SIZE - 1,
                                                       platform::kHostEncoding)};
}

std::optional<int64_t> ModificationTimeOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_mtim.tv_sec * int64_t{1'000'000'000} + status.st_mtim.tv_nsec;
}

}  // namespace kx::editor
