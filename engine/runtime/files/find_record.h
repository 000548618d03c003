// The directory search that hosts get (<kx/find.h>), and the form that a file's time takes in its record.
#pragma once

#include <cstdint>

#include "engine/runtime/dates/date_serial.h"

namespace kx::runtime {

/// A modification time, in seconds since 1970 UTC, as the record's two words can hold it: local, in even seconds,
/// and within the years 1980 to 2107.
DateFields FileTimeOf(int64_t modified);

}  // namespace kx::runtime
