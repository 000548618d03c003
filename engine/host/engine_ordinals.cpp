// The table lies here so that it can name the routines of every layer. Modules store the ordinals: none may change.
#include "engine/host/engine_ordinals.h"

#include <kx/automation.h>
#include <kx/dde.h>
#include <kx/host_hooks.h>

#include "engine/automation/dde/dde_client.h"
#include "engine/automation/odbc/sql_ordinals.h"
#include "engine/automation/ole/ole_classes.h"
#include "engine/host/running.h"

namespace kx::host {
namespace {

// Accepts a routine of any signature and stores it as a plain MOXPROC. The cast drops the
// parameter types, so the compiler cannot notice when a routine's signature no longer fits the
// scripts that call it.
template <class Routine>
MOXORDINALENTRY Row(uint16_t ordinal, Routine* routine) {
    return {ordinal, reinterpret_cast<MOXPROC>(routine)};
}

}  // namespace

const MOXORDINALENTRY* EngineOrdinals() {
    // Built on the first call and kept until the process ends, so the pointer handed out stays
    // valid and callers have nothing to free. A reader stops at the first null routine: new rows
    // belong before the last one, and anything placed after it would never be found.
    static const MOXORDINALENTRY table[] = {
        Row(2, WEP),
        Row(automation::kSqlOpenOrdinal, SQLOPEN),
        Row(automation::kSqlCloseOrdinal, SQLCLOSE),
        Row(automation::kSqlGetSchemaOrdinal, SQLGETSCHEMA),
        Row(automation::kSqlRetrieveOrdinal, SQLRETRIEVE),
        Row(automation::kSqlRetrieveToFileOrdinal, SQLRETRIEVETOFILE),
        Row(automation::kSqlRequestOrdinal, SQLREQUEST),
        Row(automation::kSqlErrorOrdinal, SQLERRORS),
        Row(automation::kSqlExecQueryOrdinal, SQLEXECQUERY),
        Row(kRunScriptOrdinal, _KXRUNSCRIPT),
        Row(kRunScriptFunctionOrdinal, _KXRUNSCRIPTEX),
        Row(automation::kCreateObjectOrdinal, MOXOLECREATEOBJECT),
        Row(automation::kGetObjectOrdinal, MOXOLEGETOBJECT2P),
        Row(automation::kDdeAppReturnCodeOrdinal, DDEAPPRETURNCODE),
        Row(automation::kDdeExecuteOrdinal, DDEEXECUTE),
        Row(automation::kDdeInitiateOrdinal, DDEINITIATE),
        Row(automation::kDdePokeOrdinal, DDEPOKE),
        Row(automation::kDdeRequestOrdinal, DDEREQUEST),
        Row(automation::kDdeTerminateOrdinal, DDETERMINATE),
        {0, nullptr},
    };
    return table;
}

}  // namespace kx::host
