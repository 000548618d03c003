// The eight SQL functions, and their registration. They report through their results and SQLError; the only script
// errors are a missing driver manager and a lack of memory.
#include <kx/native.h>
#include <kx/registration.h>

#include <initializer_list>

#include "engine/automation/odbc/connection.h"
#include "engine/automation/odbc/result_array.h"
#include "engine/automation/odbc/retrieval.h"
#include "engine/automation/odbc/schema.h"
#include "engine/automation/odbc/sql_ordinals.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"

namespace kx::automation {
namespace {

/// What a function works with.
struct SqlCall {
    // These are references into the running call, so a SqlCall must not be kept after it.
    Context& context;
    Instance& instance;
    OdbcConnectionTable& connections;

    /// Gives the connection's number, or a code.
    int32_t open(const StringDescr& connectionString, StringDescr& completed, int16_t prompt) const {
        // Receives the completed connection string, which is copied to the script only after the
        // connection has been opened.
        std::string text;
        const int32_t result = connections.open(TextOf(connectionString), prompt, text);
        // Numbers of connections start at kFirstNumber, so a lower result is a code, and
        // `completed` is left as it was.
        if (result < OdbcConnectionTable::kFirstNumber) return result;
        if (const Error status = SetStringDescr(context.heap(), completed, text); Failed(status)) {
            // The script would not learn the number of this connection and could not close it, so
            // it is closed before the error is raised.
            connections.close(result);
            throw RaisedError{status};
        }
        return result;
    }

    int32_t retrieve(Connection& connection, ResultArray& array, RetrieveOptions options) const {
        // Set here for both SQLRetrieve and SQLRequest, so that they lay out the array alike. A
        // value that the caller put in is overwritten.
        options.rowsFirst = instance.has(MOX_INSTANCE_TRANSPOSE_QUERIES);
        return RetrieveToArray(connection, array, options);
    }
};

/// The boundary of a function: `body(SqlCall)` gives its result.
template <class Body>
MOX_TAGVARIANT SqlFunction(MOX_HCONTEXT handle, Body body) noexcept {
    Context* const context = Context::fromHandle(handle);
    // The result stays this failure when the body raises an error, because the assignment below is
    // then not reached.
    Variant result = Variant::ofInteger(kSqlFailure);
    if (context == nullptr || context->instance() == nullptr) return result;

    // The body has to run inside ExportStatus: the function is noexcept, so an exception that got
    // past it would end the process.
    const MOXSTATUS status = ExportStatus([&] {
        // Must come before the body, since Odbc() reads the function table without checking that
        // there is one.
        if (!LoadOdbcLibrary()) return Error::OdbcNotInstalled;
        Instance& instance = *context->instance();
        result = Variant::ofLong(body(SqlCall{*context, instance, instance.state<OdbcConnectionTable>()}));
        return Error::None;
    });
    // Set after the body has been left, so the script gets the error together with the failure
    // value.
    if (status != 0) SetContextError(*context, ToError(status));
    return result;
}

/// Closes a connection at the end of a scope.
struct TemporaryConnection {
    OdbcConnectionTable& connections;
    int32_t number;

    ~TemporaryConnection() { connections.close(number); }
};

void RegisterFunctions(HMOX instance) {
    // Without MOX_TYPE_BYVAL an argument arrives as a pointer, which is how the entry points below
    // take their strings and arrays.
    constexpr MOXTYPE kVariant = MOX_TYPE_VARIANT;
    constexpr MOXTYPE kString = MOX_TYPE_STRING;
    constexpr MOXTYPE kInteger = MOX_TYPE_INTEGER | MOX_TYPE_BYVAL;
    constexpr MOXTYPE kLong = MOX_TYPE_LONG | MOX_TYPE_BYVAL;
    constexpr MOXTYPE kArray = MOX_TYPE_VARIANT | MOX_TYPE_ARRAY;
    constexpr MOXTYPE kOptionalString = kString | MOX_TYPE_OPTIONAL;
    constexpr MOXTYPE kOption = kInteger | MOX_TYPE_OPTIONAL;
    constexpr MOXTYPE kContext = MOX_TYPE_CONTEXT;

    // The first type is that of the result, so the count passed on is one less: SQLClose lists
    // three types and passes 2. The context counts as a parameter but has no name in the text.
    const auto add = [&](int16_t ordinal, const char* names, std::initializer_list<MOXTYPE> types) {
        MOXREGISTERDLLPROC(instance, names, static_cast<int16_t>(types.size() - 1), types.begin(), MOX_ENGINE_LIBRARY,
                           ordinal);
    };
    // The types after the first must follow the parameters of the entry point in order and kind,
    // because nothing here compares the two.
    add(kSqlCloseOrdinal, "SQLClose\nconnection", {kVariant, kLong, kContext});
    add(kSqlErrorOrdinal, "SQLError\ndestination", {MOX_TYPE_NO_VALUE, kArray, kContext});
    add(kSqlExecQueryOrdinal, "SQLExecQuery\nconnection\nquery", {kVariant, kLong, kString, kContext});
    add(kSqlGetSchemaOrdinal, "SQLGetSchema\nconnection\naction\nqualifier\nref",
        {kVariant, kLong, kInteger, kOptionalString, kArray, kContext});
    add(kSqlOpenOrdinal, "SQLOpen\nconnectionStr\noutputStr\nprompt",
        {kVariant, kString, kOptionalString, kOption, kContext});
    add(kSqlRequestOrdinal, "SQLRequest\nconnectionStr\nquery\noutputStr\nprompt\ncolumnNames\nref",
        {kVariant, kString, kString, kOptionalString, kOption, kOption, kArray, kContext});
    add(kSqlRetrieveOrdinal,
        "SQLRetrieve\nconnection\ndestination\nmaxColumns\nmaxRows\ncolumnNames\nrowNumbers\nfetchFirst",
        {kVariant, kLong, kArray, kOption, kOption, kOption, kOption, kOption, kContext});
    // The delimiter is a Variant and not a string, so that one that was left out can be told from
    // one that was given.
    add(kSqlRetrieveToFileOrdinal, "SQLRetrieveToFile\nconnection\ndestination\ncolumnNames\ncolumnDelimiter",
        {kVariant, kLong, kString, kOption, kVariant | MOX_TYPE_OPTIONAL, kContext});
}

}  // namespace
}  // namespace kx::automation

using namespace kx;
using namespace kx::automation;

void kx::host::entries::SQLINIT(HMOX instance) {
    RegisterFunctions(instance);
}

void kx::host::entries::SQLTERMINATE(HMOX handle) {
    const Instance* const instance = Instance::fromHandle(handle);
    // An instance may have no connection table, and then there is nothing to close.
    if (auto* const connections = instance ? instance->findState<OdbcConnectionTable>() : nullptr)
        connections->closeAll();
}

MOX_TAGVARIANT kx::host::entries::SQLOPEN(const StringDescr* connectionStr, StringDescr* outputStr, int16_t prompt,
                                          MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) { return call.open(*connectionStr, *outputStr, prompt); });
}

MOX_TAGVARIANT kx::host::entries::SQLCLOSE(int32_t connection, MOX_HCONTEXT context) {
    // The script gets whatever the table's close gives, also for a number that it does not know.
    return SqlFunction(context, [&](SqlCall call) { return call.connections.close(connection); });
}

MOX_TAGVARIANT kx::host::entries::SQLEXECQUERY(int32_t connection, const StringDescr* query, MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) {
        Connection* const found = call.connections.use(connection);
        return found != nullptr ? found->execute(TextOf(*query)) : kSqlFailure;
    });
}

MOX_TAGVARIANT kx::host::entries::SQLRETRIEVE(int32_t connection, MOX_TAGARRAY* destination, int16_t maxColumns,
                                              int16_t maxRows, int16_t columnNames, int16_t rowNumbers,
                                              int16_t fetchFirst, MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) {
        ResultArray array{call.context, *destination};
        // Checked before the connection is looked up, because RetrieveToArray asks for the extents
        // of both dimensions without a test. A negative limit would pass through Limited as a
        // negative count.
        if (array.dimensions() != 2 || maxColumns < 0 || maxRows < 0) return kSqlFailure;
        Connection* const found = call.connections.use(connection);
        if (found == nullptr) return kSqlFailure;
        // The values are matched by position to the fields of RetrieveOptions, so reordering its
        // flags would swap them without a compile error. Any nonzero number turns a flag on, and
        // rowsFirst is filled in by retrieve.
        return call.retrieve(*found, array, {maxColumns, maxRows, columnNames != 0, rowNumbers != 0, fetchFirst != 0});
    });
}

MOX_TAGVARIANT kx::host::entries::SQLRETRIEVETOFILE(int32_t connection, const StringDescr* destination,
                                                    int16_t columnNames, const MOX_TAGVARIANT* columnDelimiter,
                                                    MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) {
        Connection* const found = call.connections.find(connection);
        if (found == nullptr) return kSqlFailure;
        // Has to live until RetrieveToFile returns, since the writer holds a view of its text. A
        // value that is not a string counts as no delimiter, which gives a tab after each field.
        const Variant delimiter = Dereferenced(Variant{*columnDelimiter});
        return RetrieveToFile(*found, TextOf(*destination), columnNames != 0,
                              delimiter.is(VarType::String) ? std::optional{delimiter.text()} : std::nullopt);
    });
}

MOX_TAGVARIANT kx::host::entries::SQLGETSCHEMA(int32_t connection, int16_t action, const StringDescr* qualifier,
                                               MOX_TAGARRAY* ref, MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) {
        Connection* const found = call.connections.use(connection);
        // The shape of the array is not tested here, because it depends on the action; GetSchema
        // does that.
        ResultArray array{call.context, *ref};
        return found != nullptr ? GetSchema(*found, action, TextOf(*qualifier), array) : kSqlFailure;
    });
}

MOX_TAGVARIANT kx::host::entries::SQLREQUEST(const StringDescr* connectionStr, const StringDescr* query,
                                             StringDescr* outputStr, int16_t prompt, int16_t columnNames,
                                             MOX_TAGARRAY* ref, MOX_HCONTEXT context) {
    return SqlFunction(context, [&](SqlCall call) {
        ResultArray array{call.context, *ref};
        // Tested first, so that an unsuitable array does not lead to a connection being opened or
        // to a prompt.
        if (array.dimensions() != 2) return kSqlFailure;
        const int32_t opened = call.open(*connectionStr, *outputStr, prompt);
        // One lookup covers both outcomes: when opening failed, `opened` is a code that names no
        // connection, and the script gets that code.
        Connection* const connection = call.connections.find(opened);
        if (connection == nullptr) return opened;
        // Declared only once the connection exists. From here on each way out closes it, and rows
        // that did not fit in the array are lost with it.
        const TemporaryConnection closer{call.connections, opened};

        const int32_t executed = connection->execute(TextOf(*query));
        if (executed < 0) return executed;
        if (connection->columnCount() > 0) return call.retrieve(*connection, array, {.columnNames = columnNames != 0});
        // A statement without result columns, such as an UPDATE, leaves nothing to store. The
        // array is emptied so that old values are not taken for its result.
        array.clear();
        return executed;
    });
}

// The body's 0 is there because SqlFunction needs a number, and the Variant made from it is
// dropped. The last used connection may be null, which GetErrorRecords turns into a record of its
// own.
void kx::host::entries::SQLERRORS(MOX_TAGARRAY* destination, MOX_HCONTEXT context) {
    SqlFunction(context, [&](SqlCall call) {
        ResultArray array{call.context, *destination};
        GetErrorRecords(call.connections.lastUsed(), call.instance.texts, array);
        return 0;
    });
}
