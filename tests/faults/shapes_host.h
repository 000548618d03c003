// An instance that a test starts and ends many times over, with all that the workload needs.
#pragma once

#include <kx/base.h>

#include <string>

#include "tests/support/scratch_folder.h"

namespace kx::test {

inline constexpr const char* kWorkloadSource = "workload.mox";
inline constexpr const char* kWorkloadModule = "workload.kxs";

struct ShapesHost {
    ShapesHost();
    ShapesHost(const ShapesHost&) = delete;
    ~ShapesHost();

    /// The first error of the compile, or 0.
    MOXSTATUS compile(const char* source, const char* module) const;
    /// Runs the workload, and gives the error that ended it, or 0.
    MOXSTATUS run() const;
    /// Clears up after a run that failed, as a host would.
    void abandonRun();

    HMOX instance = nullptr;
    HMOXTHREAD thread = nullptr;
    /// By the latest run.
    static inline std::string printed;
};

/// Writes the workload's sources and modules.
void CompileWorkload(const ScratchFolder& folder);

}  // namespace kx::test
