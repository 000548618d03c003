// Where the tests find the source tree and what was built from it.
#pragma once

#include <string>
#include <string_view>

namespace kx::test {

/// The full path of a file in the repository, such as "examples/scripts/hello.kxs".
std::string SourcePath(std::string_view relative);

/// The full path of a file in the build tree, such as "bin/kxhost".
std::string BuiltPath(std::string_view relative);

}  // namespace kx::test
