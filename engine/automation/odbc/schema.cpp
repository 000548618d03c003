// Unlike a query's rows, these lists run along the array's first dimension.
#include "engine/automation/odbc/schema.h"

#include <initializer_list>

#include "engine/automation/odbc/connection.h"
#include "engine/automation/odbc/result_array.h"
#include "engine/core/instance/instance_texts.h"

namespace kx::automation {
namespace {

enum Action : int16_t { kDataSources = 1, kTables = 4, kColumns = 5, kFirstFact = 6 };

/// The actions from kFirstFact on.
constexpr SQLUSMALLINT kFacts[] = {SQL_USER_NAME,  SQL_DATABASE_NAME,  SQL_DATA_SOURCE_NAME,
                                   SQL_DBMS_NAME,  SQL_SERVER_NAME,    SQL_OWNER_TERM,
                                   SQL_TABLE_TERM, SQL_QUALIFIER_TERM, SQL_PROCEDURE_TERM};

// Columns of the results of SQLTables and SQLColumns.
constexpr int kTableName = 3;
constexpr int kColumnName = 4;
constexpr int kTypeName = 6;

// Turns a count into the script's own index: 5 entries end at 5 with a lower bound of 1, and at 4
// with 0. An empty list gives one less than the lower bound.
int32_t LastIndex(const ResultArray& array, int count) {
    return array.lowerBound(0) + count - 1;
}

// Needs no statement, so an open query result is left alone.
int32_t ListDataSources(const Connection& connection, ResultArray& array) {
    int count = 0;
    for (; count < array.extent(0); ++count) {
        ReplyBuffer name, description;
        SQLSMALLINT nameLength, descriptionLength;
        // From the first, since an earlier list may have been too short to reach the end.
        const SQLRETURN code = Odbc().SQLDataSources(
            connection.environment(), count == 0 ? SQL_FETCH_FIRST : SQL_FETCH_NEXT, name.data(), ReplyBuffer::kSize,
            &nameLength, description.data(), ReplyBuffer::kSize, &descriptionLength);
        // The end of the list and a failure are treated alike: what has been stored so far counts.
        if (!Succeeded(code)) break;
        array.set({count}, name.text());
    }
    return LastIndex(array, count);
}

/// Stores some columns of a catalogue result, one row of it in each row of the array.
int32_t StoreCatalogue(Connection& connection, ResultArray& array, std::initializer_list<int> columns) {
    SQLRETURN code = SQL_SUCCESS;
    int count = 0;
    std::string text;
    // The room is tested before the fetch, so no row is fetched that has no place. When the array
    // fills up, `code` still holds the last successful fetch, which is what the caller gets.
    for (; count < array.extent(0) && Succeeded(code = connection.fetch()); ++count) {
        int field = 0;
        for (const int column : columns) {
            if (const SQLRETURN read = connection.readValue(column, text); !Succeeded(read)) return read;
            array.set({count, field++}, text);
        }
    }
    // Closes at the end of the list and also when the array is full, which drops the remaining
    // entries. After a negative code the result stays open.
    if (code >= 0) connection.closeResult();
    return code == SQL_NO_DATA ? LastIndex(array, count) : code;
}

int32_t ListTables(Connection& connection, ResultArray& array) {
    SQLCHAR kinds[] = "'TABLE','VIEW','ALIAS','SYSTEM TABLE','SYNONYM'";
    // ODBC refuses a catalogue function on a statement whose cursor is open, so the rows left from
    // an earlier query are given up here.
    connection.closeResult();
    const SQLRETURN code = Odbc().SQLTables(connection.statement(), nullptr, 0, nullptr, 0, nullptr, 0, kinds, SQL_NTS);
    return code == SQL_SUCCESS ? StoreCatalogue(connection, array, {kTableName}) : code;
}

int32_t ListColumns(Connection& connection, std::string_view table, ResultArray& array) {
    // Checked before the old result is closed, so a name that is refused costs the script nothing.
    // By default SQLColumns reads the name as a search pattern, in which % and _ match other
    // characters.
    auto name = DriverText::Of(table);
    if (!name) return kSqlFailure;
    connection.closeResult();
    const SQLRETURN code =
        Odbc().SQLColumns(connection.statement(), nullptr, 0, nullptr, 0, name->data(), SQL_NTS, nullptr, 0);
    return code == SQL_SUCCESS ? StoreCatalogue(connection, array, {kColumnName, kTypeName}) : code;
}

int32_t GetFact(const Connection& connection, SQLUSMALLINT fact, ResultArray& array) {
    ReplyBuffer reply;
    SQLSMALLINT length = 0;
    const SQLRETURN code = Odbc().SQLGetInfo(connection.handle(), fact, reply.data(), ReplyBuffer::kSize, &length);
    // A reply that was cut to fit comes with SQL_SUCCESS_WITH_INFO, and is not stored.
    if (code == SQL_SUCCESS) array.set({0}, reply.text());
    return code;
}

}  // namespace

int32_t GetSchema(Connection& connection, int16_t action, std::string_view qualifier, ResultArray& array) {
    if (action == kColumns) {
        // StoreCatalogue writes the column's name at second index 0 and its type at 1 without
        // looking at the extent, so two places must be there.
        return array.dimensions() == 2 && array.extent(1) >= 2 ? ListColumns(connection, qualifier, array)
                                                               : kSqlFailure;
    }
    // The remaining actions store a plain list or a single value. This also refuses an array
    // without storage, whose dimension count is 0.
    if (array.dimensions() != 1) return kSqlFailure;
    if (action == kDataSources) return ListDataSources(connection, array);
    if (action == kTables) return ListTables(connection, array);
    // Action 6 takes the first entry of kFacts and 14 the last of the nine. Numbers such as 2, 3
    // and 15 belong to nothing and give kSqlFailure.
    const bool isFact = action >= kFirstFact && action - kFirstFact < std::ssize(kFacts);
    return isFact ? GetFact(connection, kFacts[action - kFirstFact], array) : kSqlFailure;
}

// There is no result to report through, so even a misuse is told in the array where it has a place
// for it: one with a single dimension, or with fewer than three fields, gets a text in its first
// element.
void GetErrorRecords(const Connection* connection, InstanceTexts& texts, ResultArray& array) {
    enum Field { kState, kNativeError, kMessage, kFieldCount };
    if (array.dimensions() == 0 || array.dimensions() > 2) return;
    if (array.dimensions() == 1 || array.extent(1) < kFieldCount)
        return array.set({0}, texts.get(TextId::BadErrorArray));

    const auto store = [&](int row, std::string_view state, int32_t nativeError, std::string_view message) {
        array.set({row, kState}, state);
        array.set({row, kNativeError}, nativeError);
        array.set({row, kMessage}, message);
    };
    // Without a connection there is no handle to ask, so row 0 is made up here in the form that a
    // driver's record would have.
    if (connection == nullptr) return store(0, "08003", 0, texts.get(TextId::InvalidConnection));

    // SQLError takes a record away as it gives it, so the same call yields the next one. Records
    // for which the array has no row stay with the driver manager.
    for (int row = 0; row < array.extent(0); ++row) {
        ReplyBuffer state, message;
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN code = Odbc().SQLError(connection->environment(), connection->handle(), connection->statement(),
                                               state.data(), &nativeError, message.data(), ReplyBuffer::kSize, &length);
        // With no record at all, the state becomes the number 0 and not a text. The other elements
        // keep their values, since nothing here clears the array.
        if (code == SQL_NO_DATA && row == 0) array.set({0, kState}, 0);
        if (!Succeeded(code)) return;
        store(row, state.text(), nativeError, message.text());
    }
}

}  // namespace kx::automation
