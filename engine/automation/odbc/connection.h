// Database connections, each with the one statement that all its queries use, and an instance's table of them.
// Whatever gives a SQLRETURN leaves the driver's error records in place after a failure, for SQLError.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/automation/odbc/driver_manager.h"

namespace kx::automation {

/// What a SQL function gives when it has no code of a driver's to give.
inline constexpr int32_t kSqlFailure = SQL_ERROR;

class Connection {
public:
    Connection(OdbcEnvironment environment, int32_t number) : environment_{std::move(environment)}, number_{number} {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    /// `completed` gets the connection string as the driver has completed it.
    SQLRETURN open(std::string_view connectionString, SQLUSMALLINT completion, std::string& completed);
    SQLRETURN close();

    /// Gives the number of result columns; without any, commits and gives the number of rows changed. Else a code.
    int32_t execute(std::string_view query);

    /// Of the current result; 0 when there is none.
    int columnCount() const;
    /// Columns are counted from 1.
    SQLRETURN readName(int column, std::string& name) const;

    enum class Row { Next, First };
    SQLRETURN fetch(Row row = Row::Next);
    /// The whole value in the fetched row, as script text; empty for NULL. Columns must be read in their order.
    SQLRETURN readValue(int column, std::string& text) const;
    int32_t rowsFetched() const { return rowsFetched_; }
    void closeResult();

    int32_t number() const { return number_; }
    SQLHENV environment() const { return environment_.get(); }
    SQLHDBC handle() const { return handle_; }
    SQLHSTMT statement() const { return statement_; }

private:
    OdbcEnvironment environment_;
    int32_t number_;
    SQLHDBC handle_ = nullptr;
    bool isConnected_ = false;
    SQLHSTMT statement_ = nullptr;
    int32_t rowsFetched_ = 0;
};

/// `instance.state<OdbcConnectionTable>()`, once the driver manager is loaded.
class OdbcConnectionTable {
public:
    /// Numbers start above every code that opening can give.
    static constexpr int32_t kFirstNumber = 1000;

    /// Gives the new connection's number, or a code.
    int32_t open(std::string_view connectionString, int16_t prompt, std::string& completed);
    int32_t close(int32_t number);
    void closeAll();

    /// Null for a number that is not open.
    Connection* find(int32_t number);
    /// The same, and makes it the one used last.
    Connection* use(int32_t number);
    /// Null when that has been closed.
    Connection* lastUsed() { return slots_[lastSlot_] ? &*slots_[lastSlot_] : nullptr; }

private:
    static constexpr size_t kCapacity = 50;

    /// kCapacity when there is none.
    size_t slotOf(int32_t number) const;

    OdbcEnvironment environment_;
    std::array<std::optional<Connection>, kCapacity> slots_;
    size_t lastSlot_ = 0;
};

}  // namespace kx::automation
