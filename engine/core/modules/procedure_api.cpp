// The exports that describe the procedures of a loaded module, for editors, debuggers and hosts that call them.
#include <kx/modules.h>

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/text_routines.h"
#include "platform/text/utf8.h"

/// It lies in the instance's heap, so that one the host forgets goes with the instance.
struct _TAGHMOXPROCENUM {
    // Kept here because MOXGETNEXTPROC receives only the cursor, without an instance.
    const kx::ModuleTable* table;
    // A handle and not a pointer to the record: each step looks the module up again, so one
    // unloaded in the meantime gives an error and not a dangling pointer.
    kx::ModuleHandle module;
    // The index that the next step describes. It equals the number of procedures at the end.
    uint16_t nextProcedure;
};

// Hosts pass this size and the exports compare it exactly, so a change of layout or padding would
// turn existing callers away.
static_assert(sizeof(ProcInfo) == 53);

namespace kx {
namespace {

/// The boundary of an export about one module, which only the handle's slot selects.
template <class Body>
MOXSTATUS ExportOnModule(HMOX instance, HMOXMODULE handle, Error withoutModule, Body body) noexcept {
    // `withoutModule` lets each export choose its own error for an absent module. The helpers
    // below throw RaisedError, so they are called inside `body`, within the boundary.
    return ExportOnInstance(instance, [&](Instance& owner) {
        const ModuleRecord* module = owner.state<ModuleTable>().atSlot(ModuleSlot(handle));
        return module != nullptr ? body(*module) : withoutModule;
    });
}

// The index comes straight from the host. A negative one, or one equal to the number of
// procedures, raises ProcedureNotFound. The reference points into the module's own table.
const ProcTableEntry& ProcedureAt(const ModuleRecord& module, int index) {
    if (index < 0 || static_cast<size_t>(index) >= module.procedures.size())
        throw RaisedError{Error::ProcedureNotFound};
    return module.procedures[static_cast<size_t>(index)];
}

/// What a host's pointer for a result points to.
template <class T>
T& Result(T* pointer) {
    // Throwing lets the check stand inside an assignment.
    if (pointer == nullptr) throw RaisedError{Error::InvalidProcedureCall};
    return *pointer;
}

// Members that the initializer does not name start at zero. The result is built whole before a
// caller stores it, so a bad index leaves the host's structure as it was.
ProcInfo Describe(const ModuleRecord& module, int index) {
    const ProcTableEntry& procedure = ProcedureAt(module, index);
    ProcInfo info{.module = module.handle,
                  .procedure = static_cast<int16_t>(index),
                  .kind = static_cast<int16_t>(procedure.kind),
                  .firstLine = procedure.firstLine,
                  .lastLine = procedure.lastLine};
    CopyTextBounded(info.name, sizeof info.name, procedure.name, platform::kNameEncoding);
    return info;
}

/// Item 0 is the result type, and the parameter types follow.
TypeHandle GetProcPrototypeItem(const ModuleRecord& module, const ProcPrototype& prototype, size_t item) {
    // Item 3 reads parameterTypes[2], so `item` must not exceed the number of parameters.
    return module.mapType(item == 0 ? prototype.resultType : prototype.parameterTypes[item - 1]);
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXFINDPROC(HMOX instance, HMOXMODULE module, const char* name, int16_t* procedure) {
    return ExportOnModule(instance, module, Error::ModuleNotFound, [&](const ModuleRecord& found) {
        // A null name counts as one that is not found. The result pointer is checked only after a
        // match.
        const std::optional<uint16_t> index =
            name != nullptr ? found.findProcedure(platform::CodePageName{name}) : std::nullopt;
        if (!index) return Error::ProcedureNotFound;
        Result(procedure) = static_cast<int16_t>(*index);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETPROCNAME(HMOX instance, HMOXMODULE module, int16_t procedure, char* name) {
    return ExportOnModule(instance, module, Error::ModuleNotFound, [&](const ModuleRecord& found) {
        // The export takes no size, so the host's buffer must have room for MOX_NAME_SIZE bytes.
        CopyTextBounded(name, MOX_NAME_SIZE, ProcedureAt(found, procedure).name, platform::kNameEncoding);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETPROCLINE(HMOX instance, HMOXMODULE module, int16_t procedure, uint16_t* line) {
    return ExportOnModule(instance, module, Error::ModuleNotFound, [&](const ModuleRecord& found) {
        // The right side of an assignment is evaluated first, so a bad index is reported ahead of
        // a null `line`.
        Result(line) = ProcedureAt(found, procedure).firstLine;
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETPROCINFO(HMOX instance, HMOXMODULE module, int16_t procedure, ProcInfo* info,
                                            int16_t size) {
    // Checked before the handles, so a wrong size is reported even when the module does not exist
    // either.
    if (size != sizeof(ProcInfo)) return ToStatus(Error::BadProcInfoSize);
    return ExportOnModule(instance, module, Error::ModuleNotFound, [&](const ModuleRecord& found) {
        Result(info) = Describe(found, procedure);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETPARAMETERNAMES(HMOX instance, HMOXMODULE module, int16_t procedure, char* names,
                                                  int16_t size) {
    return ExportOnModule(instance, module, Error::BadModuleHandle, [&](const ModuleRecord& found) {
        std::string list;
        // Each name ends in a NUL and one more ends the list: "a" and "bc" take 6 bytes, and a
        // procedure without parameters takes 1.
        for (const std::string& name : ProcedureAt(found, procedure).prototype.parameterNames) list += name + '\0';
        list += '\0';
        // The comparison is signed, so a negative size is too small as well. Nothing is written
        // unless the whole list fits.
        if (std::ssize(list) > size) return Error::NameBufferTooSmall;
        std::copy(list.begin(), list.end(), &Result(names));
        return Error::None;
    });
}

int16_t kx::host::entries::MOXGETPROCPROTOTYPE(HMOX instance, HMOXMODULE module, int16_t procedure, MOXTYPE* types,
                                               int16_t count) {
    // A positive result is a count here, so a missing argument has to be one of the negative failures.
    if (instance == nullptr) return ToStatus(Error::BadModuleHandle);
    if (count < 0 || types == nullptr) return ToStatus(Error::PrototypeBufferTooSmall);
    size_t parameterCount = 0;
    const MOXSTATUS status = ExportOnModule(instance, module, Error::BadModuleHandle, [&](const ModuleRecord& found) {
        const ProcPrototype& prototype = ProcedureAt(found, procedure).prototype;
        parameterCount = prototype.parameterTypes.size();
        // One more than the parameters, for the result type. With 3 parameters and a count of 2,
        // the result type and the first parameter's type are stored, and the call still fails
        // because 4 are needed.
        const size_t stored = std::min(parameterCount + 1, static_cast<size_t>(count));
        for (size_t item = 0; item < stored; ++item) types[item] = GetProcPrototypeItem(found, prototype, item).bits();
        return stored > parameterCount ? Error::None : Error::PrototypeBufferTooSmall;
    });
    // The count leaves out the result type: 3 parameters give 3, though 4 items were stored.
    return status != 0 ? status : static_cast<int16_t>(parameterCount);
}

MOXSTATUS kx::host::entries::MOXBEGINENUMPROC(HMOX instance, HMOXMODULE module, HMOXPROCENUM* cursor) {
    return ExportOnModule(instance, module, Error::BadModuleHandle, [&](const ModuleRecord& found) {
        Instance& owner = *Instance::fromHandle(instance);
        // Checked before the allocation, so a null `cursor` leaves no block behind.
        HMOXPROCENUM& result = Result(cursor);
        void* block = owner.heap.allocate(sizeof(_TAGHMOXPROCENUM));
        if (block == nullptr) return Error::OutOfMemory;
        // The enumeration starts at procedure 0. The host ends it with MOXENDENUMPROC.
        result = new (block) _TAGHMOXPROCENUM{&owner.state<ModuleTable>(), found.handle, 0};
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETNEXTPROC(HMOXPROCENUM cursor, ProcInfo* info, int16_t size) {
    if (size != sizeof(ProcInfo)) return ToStatus(Error::BadProcInfoSize);
    return ExportStatus([&] {
        // Result rejects a null cursor before its members are read.
        const ModuleRecord* module = Result(cursor).table->find(cursor->module);
        if (module == nullptr) return Error::BadModuleHandle;
        // The position stays put at the end, so further calls report the end again.
        if (cursor->nextProcedure >= module->procedures.size()) return Error::EndOfEnumeration;
        Result(info) = Describe(*module, cursor->nextProcedure);
        // The cursor moves on only once the description is stored: a call with a null `info` fails
        // without skipping a procedure.
        ++cursor->nextProcedure;
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXENDENUMPROC(HMOXPROCENUM cursor) {
    // The module is not looked up, so a cursor can be ended after its module is gone. The host
    // must not use it afterwards.
    FreeBlock(cursor);
    return ToStatus(Error::None);
}
