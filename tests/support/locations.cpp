/*
 * Puts the source or build folder, fixed when the tests are compiled, before a relative path.
 */
#include "tests/support/locations.h"

namespace kx::test {

std::string SourcePath(std::string_view relative) {
    return std::string{KX_SOURCE_DIR "/"}.append(relative);
}

std::string BuiltPath(std::string_view relative) {
    return std::string{KX_BINARY_DIR "/"}.append(relative);
}

}  // namespace kx::test
