// Fetching the rows of a query's result into an array or a file. Each gives the number of rows, or a code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::automation {

class Connection;
class ResultArray;

struct RetrieveOptions {
    int maxColumns = 0;  ///< 0 for all that fit.
    int maxRows = 0;
    bool columnNames = false;
    bool rowNumbers = false;
    bool fetchFirst = false;
    bool rowsFirst = false;  ///< The array is indexed (row, column) and not (column, row).
};

/// Fills an array of two dimensions with the next rows. The result is closed by the first call that finds none.
int32_t RetrieveToArray(Connection& connection, ResultArray& array, const RetrieveOptions& options);

/// Writes all the remaining rows, and closes the result. Without a delimiter a tab follows every field.
int32_t RetrieveToFile(Connection& connection, std::string_view path, bool columnNames,
                       std::optional<std::string_view> delimiter);

}  // namespace kx::automation
