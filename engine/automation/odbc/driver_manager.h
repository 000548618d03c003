// The ODBC driver manager, which is loaded on first use, and the texts that go to it and come from it.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kx::automation {

// clang-format off
#define KX_ODBC_FUNCTIONS(FUNCTION) \
    FUNCTION(SQLAllocEnv)      FUNCTION(SQLFreeEnv)       FUNCTION(SQLDataSources) FUNCTION(SQLError) \
    FUNCTION(SQLAllocConnect)  FUNCTION(SQLFreeConnect)   FUNCTION(SQLDriverConnect) \
    FUNCTION(SQLDisconnect)    FUNCTION(SQLGetInfo)       FUNCTION(SQLTransact) \
    FUNCTION(SQLAllocStmt)     FUNCTION(SQLFreeStmt)      FUNCTION(SQLExecDirect)  FUNCTION(SQLRowCount) \
    FUNCTION(SQLTables)        FUNCTION(SQLColumns)       FUNCTION(SQLNumResultCols) \
    FUNCTION(SQLDescribeCol)   FUNCTION(SQLFetch)         FUNCTION(SQLFetchScroll) FUNCTION(SQLGetData)
// clang-format on

struct OdbcFunctionTable {
#define KX_ODBC_POINTER(name) decltype(&::name) name;
    KX_ODBC_FUNCTIONS(KX_ODBC_POINTER)
#undef KX_ODBC_POINTER
};

/// False when the driver manager is missing or lacks a function. It is looked for only once.
bool LoadOdbcLibrary();

/// Only after LoadOdbcLibrary has succeeded.
const OdbcFunctionTable& Odbc();

/// The process's environment handle, which is freed with its last owner. Null when it cannot be had.
using OdbcEnvironment = std::shared_ptr<void>;
OdbcEnvironment SharedEnvironment();

constexpr bool Succeeded(SQLRETURN code) {
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

/// Text from a driver, which gives UTF-8, for the running script.
std::string DriverTextIn(std::string_view text);

/// Script text for a driver, which reads UTF-8 up to a NUL.
class DriverText {
public:
    /// Nothing for a text that goes on after a NUL: half a DELETE statement must not be run.
    static std::optional<DriverText> Of(std::string_view scriptText);

    SQLCHAR* data() { return reinterpret_cast<SQLCHAR*>(text_.data()); }

private:
    std::string text_;
};

/// Room for a name, a message or a connection string that a driver gives.
class ReplyBuffer {
public:
    /// Sizes are 16 bits wide, and the driver manager doubles them for a Unicode driver.
    static constexpr SQLSMALLINT kSize = 16'000;

    ReplyBuffer() { bytes_[0] = bytes_[kSize] = '\0'; }

    SQLCHAR* data() { return reinterpret_cast<SQLCHAR*>(bytes_.data()); }
    /// As script text.
    std::string text() const;

private:
    std::array<char, kSize + 1> bytes_;
};

}  // namespace kx::automation
