// A disk that fills up on request: the program's own writes, syncs and renames fail with ENOSPC. Link with
// --wrap=write,--wrap=fsync,--wrap=rename.
#pragma once

#include <cstddef>

namespace kx::test {

enum class Disk {
    FailsOnce,  ///< Later writes succeed, so only a caller that has kept the failure reports it.
    FillsUp     ///< Takes half of the write, and nothing after it.
};

inline Disk disk = Disk::FailsOnce;
/// The call that fails, counting from 1; 0 for none.
inline size_t callsUntilFailure = 0;
/// Set by the failure.
inline bool hasFailed = false;

}  // namespace kx::test
