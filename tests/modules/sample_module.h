// A module that has something in every table of the format.
#pragma once

#include "tests/support/module_assembler.h"

namespace kx::test {

/// It needs of its instance: the library "lib.so" with "named" and ordinal 17, the class "Widget" (7 in the file,
/// version 3), and the host procedure `Ping(ByVal Integer)` of convention 1, given by address.
ModuleContents SampleModule();

namespace sample {
inline constexpr uint16_t kWidget = 7;
inline constexpr uint16_t kRecord = 0, kArray = 1, kExtension = 2;
inline constexpr size_t kMain = 0, kTwice = 1;
}  // namespace sample

}  // namespace kx::test
