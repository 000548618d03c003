// No column is ever bound. Values are read in pieces, since the width that a driver reports is often too small, and
// sometimes huge.
#include "engine/automation/odbc/connection.h"

#include <algorithm>
#include <utility>

#include "engine/core/instance/incoming_text.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

/// There is no window for a driver's dialog, so the prompt that insists on one is taken for "only if need be".
SQLUSMALLINT CompletionFor(int16_t prompt) {
    constexpr int16_t kRequiredOnly = 3;
    constexpr int16_t kNever = 4;
    if (prompt == kRequiredOnly) return SQL_DRIVER_COMPLETE_REQUIRED;
    return prompt == kNever ? SQL_DRIVER_NOPROMPT : SQL_DRIVER_COMPLETE;
}

/// Counted for the whole process, so that a number is not mistaken for that of a later connection.
int32_t NextConnectionNumber() {
    static int32_t next = OdbcConnectionTable::kFirstNumber;
    return std::exchange(next, next < INT32_MAX ? next + 1 : OdbcConnectionTable::kFirstNumber);
}

}  // namespace

SQLRETURN Connection::open(std::string_view connectionString, SQLUSMALLINT completion, std::string& completed) {
    auto text = DriverText::Of(connectionString);
    if (!text || !Succeeded(Odbc().SQLAllocConnect(environment(), &handle_))) return SQL_ERROR;

    ReplyBuffer reply;
    SQLSMALLINT length = 0;
    const SQLRETURN code = Odbc().SQLDriverConnect(handle_, nullptr, text->data(), SQL_NTS, reply.data(),
                                                   ReplyBuffer::kSize, &length, completion);
    isConnected_ = Succeeded(code);
    if (!isConnected_) return code;
    if (!Succeeded(Odbc().SQLAllocStmt(handle_, &statement_))) return SQL_ERROR;
    completed = reply.text();
    return code;
}

SQLRETURN Connection::close() {
    if (statement_ != nullptr) Odbc().SQLFreeStmt(std::exchange(statement_, nullptr), SQL_DROP);
    if (std::exchange(isConnected_, false)) Odbc().SQLDisconnect(handle_);
    return handle_ != nullptr ? Odbc().SQLFreeConnect(std::exchange(handle_, nullptr)) : SQLRETURN{SQL_SUCCESS};
}

int32_t Connection::execute(std::string_view query) {
    closeResult();
    auto text = DriverText::Of(query);
    if (!text) return kSqlFailure;
    const SQLRETURN code = Odbc().SQLExecDirect(statement_, text->data(), SQL_NTS);
    // Some drivers say this when no row was changed. Passed on, it would read as 100 rows.
    if (code == SQL_NO_DATA) return 0;
    if (!Succeeded(code)) return code;
    if (const int columns = columnCount(); columns > 0) return columns;

    // Asked first, because a commit may take the statement back to its start.
    SQLLEN rows = 0;
    Odbc().SQLRowCount(statement_, &rows);
    const SQLRETURN committed = Odbc().SQLTransact(environment(), handle_, SQL_COMMIT);
    return Succeeded(committed) ? static_cast<int32_t>(std::min<SQLLEN>(rows, INT32_MAX)) : committed;
}

int Connection::columnCount() const {
    SQLSMALLINT count = 0;
    return Succeeded(Odbc().SQLNumResultCols(statement_, &count)) ? count : 0;
}

SQLRETURN Connection::readName(int column, std::string& name) const {
    ReplyBuffer reply;
    SQLSMALLINT length, type, scale, nullable;
    SQLULEN precision;
    const SQLRETURN code = Odbc().SQLDescribeCol(statement_, static_cast<SQLUSMALLINT>(column), reply.data(),
                                                 ReplyBuffer::kSize, &length, &type, &precision, &scale, &nullable);
    name = reply.text();
    return code;
}

SQLRETURN Connection::fetch(Row row) {
    const SQLRETURN code =
        row == Row::First ? Odbc().SQLFetchScroll(statement_, SQL_FETCH_FIRST, 0) : Odbc().SQLFetch(statement_);
    if (Succeeded(code) && rowsFetched_ < INT32_MAX) ++rowsFetched_;
    return code;
}

SQLRETURN Connection::readValue(int column, std::string& text) const {
    // Even, for drivers that give each byte of a binary value as two digits.
    constexpr SQLLEN kPieceLength = 4096;
    std::array<char, kPieceLength + 1> piece;
    text.clear();
    for (bool goesOn = true; goesOn;) {
        SQLLEN left = 0;
        piece[0] = '\0';
        const SQLRETURN code = Odbc().SQLGetData(statement_, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR,
                                                 piece.data(), piece.size(), &left);
        if (code == SQL_NO_DATA) break;
        if (!Succeeded(code)) return code;
        if (left == SQL_NULL_DATA) break;

        // A piece may stop short of the buffer's end, so as not to split a character.
        goesOn = left < 0 || left > kPieceLength;
        text.append(piece.begin(), goesOn ? std::find(piece.begin(), piece.end() - 1, '\0') : piece.begin() + left);
        goesOn &= code == SQL_SUCCESS_WITH_INFO;
    }
    text = DriverTextIn(text);
    return SQL_SUCCESS;
}

void Connection::closeResult() {
    Odbc().SQLFreeStmt(statement_, SQL_CLOSE);
    rowsFetched_ = 0;
}

int32_t OdbcConnectionTable::open(std::string_view connectionString, int16_t prompt, std::string& completed) {
    if (!environment_) environment_ = SharedEnvironment();
    const auto slot = std::find(slots_.begin(), slots_.end(), std::nullopt);
    if (!environment_ || slot == slots_.end()) return kSqlFailure;

    Connection& connection = slot->emplace(environment_, NextConnectionNumber());
    const SQLRETURN code = connection.open(connectionString, CompletionFor(prompt), completed);
    if (!Succeeded(code)) {
        slot->reset();
        return code;
    }
    lastSlot_ = static_cast<size_t>(slot - slots_.begin());
    return connection.number();
}

int32_t OdbcConnectionTable::close(int32_t number) {
    Connection* const connection = use(number);
    if (connection == nullptr) return kSqlFailure;
    const SQLRETURN code = connection->close();
    slots_[lastSlot_].reset();
    return code;
}

void OdbcConnectionTable::closeAll() {
    for (auto& slot : slots_) slot.reset();
    environment_.reset();
}

Connection* OdbcConnectionTable::find(int32_t number) {
    const size_t slot = slotOf(number);
    return slot < kCapacity ? &*slots_[slot] : nullptr;
}

Connection* OdbcConnectionTable::use(int32_t number) {
    const size_t slot = slotOf(number);
    if (slot == kCapacity) return nullptr;
    lastSlot_ = slot;
    return lastUsed();
}

size_t OdbcConnectionTable::slotOf(int32_t number) const {
    const auto hasNumber = [&](const auto& slot) { return slot && slot->number() == number; };
    return static_cast<size_t>(std::find_if(slots_.begin(), slots_.end(), hasNumber) - slots_.begin());
}

}  // namespace kx::automation
