// What the host's option string and the script's own Option statements ask of a compile.
#pragma once

#include <cstdint>

namespace kx::compiler {

enum class OptionCompare { Unspecified, Text, Binary };

/// The declarations that are described in the module even if the script never uses them ("-Z").
struct DescriptorSelection {
    bool registered = false;     ///< "R": the names that the host registered.
    bool afterInclude = false;   ///< "I": those declared once an include file has been opened.
    bool beforeInclude = false;  ///< "S": those declared before that.
};

struct CompileOptions {
    int warningLevel = 0;               ///< "-w": 1 warns of variables that are used without a declaration.
    bool explicitDeclarations = false;  ///< "-X" or Option Explicit.
    bool peephole = false;              ///< "-O".
    DescriptorSelection descriptors;
    OptionCompare compare = OptionCompare::Unspecified;
};

}  // namespace kx::compiler
