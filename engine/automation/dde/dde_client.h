// The ordinals by which compiled scripts name the DDE functions of <kx/dde.h>.
#pragma once

#include <cstdint>

namespace kx::automation {

inline constexpr int16_t kDdeAppReturnCodeOrdinal = 360;
inline constexpr int16_t kDdeExecuteOrdinal = 361;
inline constexpr int16_t kDdeInitiateOrdinal = 362;
inline constexpr int16_t kDdePokeOrdinal = 363;
inline constexpr int16_t kDdeRequestOrdinal = 364;
inline constexpr int16_t kDdeTerminateOrdinal = 365;

}  // namespace kx::automation
