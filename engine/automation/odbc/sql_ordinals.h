// The ordinals under which modules store the SQL functions.
#pragma once

#include <cstdint>

namespace kx::automation {

inline constexpr int16_t kSqlOpenOrdinal = 394;
inline constexpr int16_t kSqlCloseOrdinal = 395;
inline constexpr int16_t kSqlGetSchemaOrdinal = 396;
inline constexpr int16_t kSqlRetrieveOrdinal = 397;
inline constexpr int16_t kSqlRetrieveToFileOrdinal = 398;
inline constexpr int16_t kSqlRequestOrdinal = 399;
inline constexpr int16_t kSqlErrorOrdinal = 400;
inline constexpr int16_t kSqlExecQueryOrdinal = 401;

}  // namespace kx::automation
