// Every value is text, and nothing is quoted.
#include "engine/automation/odbc/retrieval.h"

#include <algorithm>
#include <string>

#include "engine/automation/odbc/connection.h"
#include "engine/automation/odbc/result_array.h"
#include "engine/core/instance/incoming_text.h"
#include "platform/files/paths.h"
#include "platform/files/shared_file.h"

namespace kx::automation {
namespace {

using FieldReader = SQLRETURN (Connection::*)(int column, std::string& text) const;

/// Reads the names or the values of the first `count` columns, and calls `take(index from 0, text)` for each.
template <class Take>
SQLRETURN ReadFields(const Connection& connection, FieldReader read, int count, Take take) {
    // One string serves for all columns, so `take` must copy what it wants to keep. The first
    // column that fails ends the reading, and those before it have been taken by then.
    std::string text;
    for (int index = 0; index < count; ++index) {
        // ODBC counts result columns from 1, and the arrays here count from 0.
        if (const SQLRETURN code = (connection.*read)(index + 1, text); !Succeeded(code)) return code;
        take(index, text);
    }
    return SQL_SUCCESS;
}

// A limit of 0 means no limit: a count of 10 stays 10 with limit 0 and becomes 4 with limit 4.
int Limited(int count, int limit) {
    return limit != 0 ? std::min(count, limit) : count;
}

/// The lines of a text file, written in large pieces.
class RowWriter {
public:
    RowWriter(platform::SharedFile& file, std::optional<std::string_view> delimiter)
        : file_{file}, delimiter_{delimiter} {}

    SQLRETURN writeLine(const Connection& connection, FieldReader read, int columns) {
        const SQLRETURN code = ReadFields(connection, read, columns, [&](int index, const std::string& text) {
            // A delimiter stands between fields, so two fields with a comma give "a,b". Without
            // one, the tab also follows the last field.
            if (delimiter_ && index > 0) waiting_ += *delimiter_;
            waiting_ += text;
            if (!delimiter_) waiting_ += '\t';
        });
        waiting_ += "\r\n";
        // The code of the reading is passed on, unless a piece is due and cannot be written, which
        // turns the result into SQL_ERROR and so ends the caller's loop.
        return waiting_.size() < kPieceSize || flush() ? code : SQLRETURN{SQL_ERROR};
    }

    // Must be called after the last line, since up to 64 KB may still wait in memory.
    bool finish() { return flush() && file_.close(); }

private:
    static constexpr size_t kPieceSize = 64 * 1024;

    bool flush() {
        const bool isWritten = file_.write(waiting_);
        waiting_.clear();
        return isWritten;
    }

    // The file and the delimiter's characters belong to the caller and must outlive the writer.
    platform::SharedFile& file_;
    std::optional<std::string_view> delimiter_;
    std::string waiting_;
};

}  // namespace

int32_t RetrieveToArray(Connection& connection, ResultArray& array, const RetrieveOptions& options) {
    const int firstColumn = options.rowNumbers ? 1 : 0;
    const int firstRow = options.columnNames ? 1 : 0;
    // Headings take up one row and row numbers one column. A (column, row) array of 5 by 11 with
    // both has room for 4 columns and 10 rows.
    const int roomForColumns = array.extent(options.rowsFirst ? 1 : 0) - firstColumn;
    const int columns = Limited(std::min(connection.columnCount(), roomForColumns), options.maxColumns);
    const int rows = Limited(array.extent(options.rowsFirst ? 0 : 1) - firstRow, options.maxRows);

    const auto at = [&](int column, int row) {
        return options.rowsFirst ? ResultArray::Position{row, column} : ResultArray::Position{column, row};
    };
    const auto fillRow = [&](int row, FieldReader read) {
        return ReadFields(connection, read, columns,
                          [&](int index, const std::string& text) { array.set(at(firstColumn + index, row), text); });
    };

    // Elements that this call does not reach are left Empty and do not keep values from an earlier
    // call.
    array.clear();
    if (options.columnNames) {
        if (const SQLRETURN code = fillRow(0, &Connection::readName); !Succeeded(code)) return code;
    }
    for (int filled = 0; filled < rows; ++filled) {
        using enum Connection::Row;
        // Only the first fetch of a call may go back to the start; the later ones must move on, or
        // the same row would fill the array.
        SQLRETURN code = connection.fetch(options.fetchFirst && filled == 0 ? First : Next);
        if (code == SQL_NO_DATA) {
            // A call that runs out partway leaves the result open, so that the next one can report
            // 0. With room for 10 rows, a result of 25 gives 10, 10, 5 and then 0.
            if (filled == 0) connection.closeResult();
            return filled;
        }
        if (Succeeded(code)) code = fillRow(firstRow + filled, &Connection::readValue);
        if (!Succeeded(code)) return code;
        // The number comes from the connection's own count and not from the position in this
        // array.
        if (options.rowNumbers) array.set(at(0, firstRow + filled), connection.rowsFetched());
    }
    return rows;
}

int32_t RetrieveToFile(Connection& connection, std::string_view path, bool columnNames,
                       std::optional<std::string_view> delimiter) {
    // A file is not emptied for a result that is not there.
    const int columns = connection.columnCount();
    const platform::NativePath native = platform::ResolvePath(path, RunningEncoding());
    if (columns == 0 || !native) return kSqlFailure;
    auto file = platform::SharedFile::Open(native.text, {.write = true});
    // Opening does not empty the file, so a regular one is cut to nothing here. Others, such as
    // pipes, cannot be truncated and are written as they are.
    if (!file || (file->isRegular() && !file->truncate())) return kSqlFailure;

    RowWriter writer{*file, delimiter};
    // Rows that earlier calls fetched are not counted again: 10 before and 25 at the end give 15.
    const int32_t rowsBefore = connection.rowsFetched();
    SQLRETURN code =
        columnNames ? writer.writeLine(connection, &Connection::readName, columns) : SQLRETURN{SQL_SUCCESS};
    while (Succeeded(code) && Succeeded(code = connection.fetch())) {
        code = writer.writeLine(connection, &Connection::readValue, columns);
    }
    // This comes before the code is looked at, so that lines gathered before a failed fetch still
    // reach the file.
    const bool isWritten = writer.finish();
    // SQL_NO_DATA is the normal end of the loop. Another code is a failure, and the result then
    // stays open.
    if (code != SQL_NO_DATA) return code;

    const int32_t rows = connection.rowsFetched() - rowsBefore;
    connection.closeResult();
    return isWritten ? rows : kSqlFailure;
}

}  // namespace kx::automation
