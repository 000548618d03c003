/*
 * Builds the records through which a debugger sees a thread's variables, and serves them to a host
 * one at a time or by name. ListVariables collects them into a VariableList in a fixed order: the
 * chosen call frames, innermost first, then the module's variables, its declared globals, and last
 * the instance's globals. The list is complete before a cursor or a search looks at it. Each
 * record holds the address of a variable's storage, not a copy of its value. Failures below the
 * exports are thrown as RaisedError, so the helpers return no status.
 */
#include "engine/core/debug/variables.h"

#include "engine/core/debug/cursor.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/interpreter/object_modules.h"
#include "engine/core/modules/module.h"
#include "platform/memory/unaligned.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

// What an HMOXVARENUM points to. MOXBEGINENUMVAROBJECT allocates it around a finished list and
// MOXENDENUMVAR deletes it, so the host owns it in between. The set of variables is settled at the
// start of the enumeration, though the storage that the records point to can still change.
struct _TAGHMOXVARENUM : kx::Cursor<VarInfo> {};

namespace kx {
namespace {

// The kinds that need an active procedure. AddFramesAndModule tests them together to decide
// whether the frames matter to the query. MOX_VAR_GLOBAL is in neither this mask nor the next,
// because the instance's globals need no frame and no module.
constexpr uint16_t kOfFrames = MOX_VAR_LOCAL | MOX_VAR_PARAMETER | MOX_VAR_OUTER_LOCALS | MOX_VAR_OUTER_PARAMETERS;
// The kinds that need a module but no active procedure, so they can be listed while the thread
// runs nothing.
constexpr uint16_t kOfModule = MOX_VAR_MODULE | MOX_VAR_DECLARED_GLOBAL;

/// A storage flag that keeps a declaration from debuggers.
constexpr uint16_t kUnreported = 0x0200;

// Turns a returned error into an exception, so that a failure deep in the listing abandons the
// whole list instead of leaving a partial one.
void Check(Error error) {
    if (Failed(error)) throw RaisedError{error};
}

/// A declared array names the descriptor of its shape, where a debugger wants the number of its elements' type.
TypeHandle WithElementNumber(TypeHandle type, std::span<const TypeDescriptor> types) {
    // The type's number is an index into `types` until it is replaced. It is checked against the
    // size first, and an index out of range, or one that names something other than an array
    // descriptor, leaves the type as it is. For example, an array type numbered 5 whose types[5]
    // is an array of elements numbered 2 comes back with number 2; with only four descriptors it
    // comes back with 5.
    const bool namesShape =
        type.isArray() && type.number < types.size() && types[type.number].kind == TypeDescriptor::Kind::Array;
    return namesShape ? type.withNumber(types[type.number].elementType.number) : type;
}

/// Of an entry that is not automatic. `data` is the module's storage, or the object's.
void* StaticAddress(const ModuleRecord& module, std::byte* data, const VarEntry& entry) {
    // A constant lies in the module's constant data, whatever storage the caller passes. This test
    // must come first, since the offset of a constant does not count from `data`.
    if (entry.has(storage_flag::kConstant)) return module.constantData + entry.offset;
    // The storage has two areas, and an entry's offset counts from the start of its own. With a
    // descriptor area at 64, an entry at offset 8 lies at 72 if its type uses a descriptor slot
    // and at 8 if not.
    return data + (UsesDescriptorSlot(entry.type) ? module.descriptorAreaOffset() : 0) + entry.offset;
}

// Follows a slot that holds an address. The slot keeps it as a 32-bit number, which PointerAt
// turns into a pointer of the host's width, so the slot must not be read as a void* directly.
void* AddressIn(const std::byte* slot) {
    return PointerAt<void>(platform::Load<uint32_t>(slot));
}

// Gathers the records of one query. Callers first name an owner with enter, then add that owner's
// variables, and finish with take. The methods that read a module's tables rely on the module
// given to the latest enter; addGlobals reads the store alone.
class VariableList {
public:
    // With `takesHidden` false, constants are dropped as they are added, so no later pass has to
    // filter them.
    explicit VariableList(bool takesHidden) : takesHidden_{takesHidden} {}

    /// Says whose the variables that follow are.
    void enter(const ModuleRecord& module, int level, const ActiveProcedure* frame = nullptr) {
        // Only the pointer is kept, so the module must stay in place while its variables are being
        // added.
        module_ = &module;
        // Assigning a whole new VarInfo also clears the procedure and its name left by the
        // previous owner. Setting the fields one by one would let module variables carry the name
        // of the last frame listed.
        owner_ = {.module = module.handle, .callLevel = static_cast<int16_t>(level)};
        CopyName(owner_.moduleName, module.name);
        // Without a frame the variables belong to the module itself, and the procedure fields keep
        // VarInfo's defaults.
        if (!frame) return;
        owner_.procedure = static_cast<int16_t>(frame->procedure);
        CopyName(owner_.procedureName, module.procedures[frame->procedure].name);
    }

    // Lists the procedure's result, if it has one, and then its named parameters. Parameters reach
    // a procedure as addresses, so each record gets the address found in the slot and not the
    // slot's own.
    void addParameters(const ActiveProcedure& frame) {
        const ProcTableEntry& procedure = module_->procedures[frame.procedure];
        const ProcPrototype& prototype = procedure.prototype;
        const size_t count = prototype.parameterTypes.size();
        // Slots run downwards in memory: index 0 is the first parameter, and each further index
        // lies one kParameterSlotSize lower.
        const auto slot = [&](size_t index) {
            return frame.locals + kFirstParameterOffset - index * kParameterSlotSize;
        };

        // Below the arguments lies a number itself, and the address of any other result.
        if (const TypeHandle result = prototype.resultType; !result.is(TypeCode::NoValue)) {
            // A wide result begins one slot further down than a narrow one. With two parameters in
            // slots 0 and 1, a narrow numeric result is at slot 2 and a Double, Currency or Date
            // at slot 3. Taking slot 2 for a wide result would point into it past its start.
            const bool isWide =
                result.is(TypeCode::Double) || result.is(TypeCode::Currency) || result.is(TypeCode::Date);
            void* value = result.isNumeric() ? slot(isWide ? count + 1 : count) : AddressIn(slot(count));
            // The result goes by the procedure's own name and counts as a parameter, so a search
            // for that name among the parameters finds it. The flags are 0, since the prototype
            // brings no storage flags.
            add(MOX_VAR_PARAMETER, procedure.name, module_->mapType(result), 0, value);
        }
        // A prototype can have fewer names than parameter types. Parameters without a name are
        // left out, and the smaller count keeps both vectors within range.
        for (size_t i = 0; i < std::min(count, prototype.parameterNames.size()); ++i) {
            add(MOX_VAR_PARAMETER, prototype.parameterNames[i], module_->mapType(prototype.parameterTypes[i]), 0,
                AddressIn(slot(i)));
        }
    }

    // A local can lie in the frame or, when it is not automatic, in storage that outlives the
    // call. Both kinds are listed in the order of the procedure's table, where names and entries
    // share an index.
    void addLocals(const ActiveProcedure& frame) {
        const VariableTable& locals = module_->procedures[frame.procedure].locals;
        for (size_t i = 0; i < locals.entries.size(); ++i) {
            const VarEntry& entry = locals.entries[i];
            // A frame, like a module's storage, keeps the values that use descriptor slots in an
            // area of their own. The choice matters only for automatic entries.
            std::byte* const area = UsesDescriptorSlot(entry.type) ? frame.descriptors : frame.locals;
            // An entry that is not automatic is looked up in the storage that this frame runs
            // with, which each frame brings itself, so two frames of one procedure may show
            // different storage for the same name.
            addDeclared(MOX_VAR_LOCAL, locals.names[i], entry,
                        entry.has(storage_flag::kAutomatic) ? area + entry.offset
                                                            : StaticAddress(*module_, frame.moduleData, entry));
        }
    }

    // Lists the module's own variables out of `data`, which the caller has already resolved for
    // the module or the object in question.
    void addModuleVariables(std::byte* data) {
        // Missing storage is an error only if the module needs some. With a storage size of 0 the
        // list goes on, and constants still get their addresses, because StaticAddress does not
        // use `data` for them. The check comes before the loop, so nothing is added when it fails.
        if (!data && module_->storageSize != 0) throw RaisedError{Error::NoModuleStorage};
        const VariableTable& variables = module_->variables;
        for (size_t i = 0; i < variables.entries.size(); ++i) {
            const VarEntry& entry = variables.entries[i];
            addDeclared(MOX_VAR_MODULE, variables.names[i], entry, StaticAddress(*module_, data, entry));
        }
    }

    // Lists the globals that the module declares and that have been bound to storage. The address
    // comes from the binding, not from an offset in the module's own storage.
    void addDeclaredGlobals() {
        // The loop counts bindings, not declarations. A binding and its declaration share an
        // index, so a module whose globals are not bound yet yields nothing here.
        for (size_t i = 0; i < module_->boundGlobals.size(); ++i) {
            const GlobalVarEntry& entry = module_->globals[i];
            addDeclared(MOX_VAR_DECLARED_GLOBAL, entry.name, entry, module_->boundGlobals[i].address);
        }
    }

    // Lists the instance's globals. It names no owner itself, so the records carry the owner of
    // the latest enter, or VarInfo's defaults if there was none.
    void addGlobals(const GlobalStore& store) {
        for (const GlobalVariable& global : store.variables()) {
            // A global without storage has nothing to show a debugger.
            if (!global.address) continue;
            // The number of a global's type belongs to the store's type scope and not to a module,
            // so the shape is looked up there and mapType is left out.
            add(MOX_VAR_GLOBAL, global.name, WithElementNumber(global.type, store.typeScope().types), global.flags,
                global.address);
        }
    }

    // Moves the records out, so it must be the last call on the list.
    std::vector<VarInfo> take() { return std::move(variables_); }

private:
    // Adds an entry from a module's tables. The array shape has to be resolved before mapType,
    // because the entry's number is an index into the module's own `types`.
    void addDeclared(uint16_t kind, std::string_view name, const VarEntry& entry, void* value) {
        add(kind, name, module_->mapType(WithElementNumber(entry.type, module_->types)), entry.flags, value);
    }

    // The one place where records are made, so every filter here holds for all kinds of variable.
    void add(uint16_t kind, std::string_view name, TypeHandle type, uint16_t flags, void* value) {
        const bool isHidden = flags & storage_flag::kConstant;
        // Asking for hidden variables lifts only the last of these tests. A constant then appears,
        // but a name that starts with an underscore, or a declaration marked kUnreported, stays
        // out whatever the query says.
        if (name.starts_with('_') || (flags & kUnreported) || (isHidden && !takesHidden_)) return;
        // A variable declared as a new object is reported as an ordinary class object. Its number
        // and the remaining bits of the type word are kept, and only the code changes, so a
        // debugger has one object type to handle.
        if (type.is(TypeCode::NewObject)) {
            type = TypeHandle{TypeCode::ClassObject, type.number}.with(type.word & ~TypeHandle::kCodeMask);
        }
        // The record starts as a copy of the owner, which supplies the module, the level and the
        // procedure; the lines below fill in the variable's part. The reference holds only until
        // the next emplace_back, which may move the records.
        VarInfo& info = variables_.emplace_back(owner_);
        CopyName(info.name, name);
        info.type = type.bits();
        // The hidden bit is added to the kind, so a caller that compares kinds must mask it out: a
        // constant of a module has both MOX_VAR_MODULE and MOX_VAR_HIDDEN.
        info.kind = isHidden ? kind | MOX_VAR_HIDDEN : kind;
        info.included = (flags & storage_flag::kRegistered) != 0;
        // This is the address of the live storage, so a record of an automatic local or a
        // parameter is of use only while its frame exists.
        info.value = value;
    }

    bool takesHidden_;
    // Null until the first enter. Adding parameters, locals, module variables or declared globals
    // before that would dereference null.
    const ModuleRecord* module_ = nullptr;
    // The template for new records, replaced as a whole by enter.
    VarInfo owner_{};
    std::vector<VarInfo> variables_;
};

/// The frames from the one at `level` outwards.
std::vector<ActiveProcedure> FramesFrom(const moxThread& thread, int level) {
    // The innermost frame comes first, while levels count from the outermost, which is level 1. A
    // level is therefore the number of frames to keep at the end of the vector.
    std::vector<ActiveProcedure> frames = ActiveProcedures(thread);
    // The level may equal the number of frames, which names the innermost one. With no procedure
    // active, 0 is the one level accepted.
    if (level < 0 || level > std::ssize(frames)) throw RaisedError{Error::BadCallLevel};
    // Of five frames, level 2 keeps the last two, so the frame at level 2 becomes the front. Level
    // 0 stands for the innermost frame and keeps all five.
    if (level != 0) frames.erase(frames.begin(), frames.end() - level);
    return frames;
}

// Lists the chosen frame under one pair of flags and the frames around it under the other. With
// three frames and the flags MOX_VAR_LOCAL and MOX_VAR_OUTER_PARAMETERS, level 3 gives its locals,
// and levels 2 and 1 give their parameters.
void AddFrames(VariableList& list, std::span<const ActiveProcedure> frames, uint16_t flags) {
    // The span ends with the outermost frame, so its size is the level of the first one, and
    // counting down reaches 1 at the last.
    int level = static_cast<int>(frames.size());
    for (const ActiveProcedure& frame : frames) {
        // Only the first element is the frame the query asked for. Comparing addresses works
        // because the loop takes the frames by reference.
        const bool isOuter = &frame != frames.data();
        list.enter(*frame.module, level--, &frame);
        // Parameters go before locals, which gives a parameter precedence in a search by name.
        if (flags & (isOuter ? MOX_VAR_OUTER_PARAMETERS : MOX_VAR_PARAMETER)) list.addParameters(frame);
        if (flags & (isOuter ? MOX_VAR_OUTER_LOCALS : MOX_VAR_LOCAL)) list.addLocals(frame);
    }
}

// Adds everything in the query except the instance's globals. The frame, the module and the object
// are settled first, so a bad level, handle or object raises before any variable is added.
void AddFramesAndModule(VariableList& list, moxThread& thread, const VariableQuery& query) {
    // The level is checked even if the query wants no variables of a frame, because it also goes
    // into the records of the module's variables.
    const std::vector<ActiveProcedure> frames = FramesFrom(thread, query.level);
    // If no procedure is active, the flags for frames have no effect and raise no error.
    const bool needsFrame = !frames.empty() && (query.flags & kOfFrames);
    // Leaves before the module is looked up. A query for locals alone on an idle thread gives an
    // empty list, whatever module handle came with it.
    if (!needsFrame && !(query.flags & kOfModule)) return;

    // When frames are listed, the module is that of the chosen frame and the query's handle is not
    // read. The handle counts only for a query that needs no frame or finds none.
    ModuleRecord* module =
        needsFrame ? frames.front().module : thread.owner().state<ModuleTable>().atSlot(ModuleSlot(query.module));
    if (!module) throw RaisedError{Error::BadModuleHandle};
    // The object is checked against the module just chosen, so this has to follow the lookup.
    Check(CheckModuleObject(*module, query.object));
    if (needsFrame) AddFrames(list, frames, query.flags);

    // Enters the module again without a frame, so that its variables do not carry the procedure of
    // the outermost frame. The level goes back to that of the chosen frame, or to 0 if no
    // procedure is active.
    list.enter(*module, static_cast<int>(frames.size()));
    if (query.flags & MOX_VAR_MODULE) {
        void* data = nullptr;
        // The storage is resolved only when module variables are asked for, so a failure here
        // cannot spoil a query for locals or declared globals.
        Check(GetObjectModuleData(thread, *module, query.object, data));
        list.addModuleVariables(static_cast<std::byte*>(data));
    }
    if (query.flags & MOX_VAR_DECLARED_GLOBAL) list.addDeclaredGlobals();
}

// Resolves a host's handle, and raises NotAThread when it names no thread, so that the callers can
// work with a reference.
moxThread& ThreadOf(HMOXTHREAD handle) {
    moxThread* thread = moxThread::fromHandle(handle);
    if (!thread) throw RaisedError{Error::NotAThread};
    return *thread;
}

}  // namespace

std::vector<VarInfo> ListVariables(moxThread& thread, const VariableQuery& query) {
    // MOX_VAR_HIDDEN chooses no kind of its own; it widens what the other flags choose to include
    // constants.
    VariableList list{(query.flags & MOX_VAR_HIDDEN) != 0};
    // A query for the instance's globals alone skips frames and module, so its level, module and
    // object are not examined. Any other combination goes through the checks, even one that
    // chooses no kind, which may raise for a bad level and otherwise gives an empty list.
    if ((query.flags & ~MOX_VAR_HIDDEN) != MOX_VAR_GLOBAL) AddFramesAndModule(list, thread, query);
    // The globals come last, so in a search by name a variable of a frame or the module is met
    // before a global of the same name.
    if (query.flags & MOX_VAR_GLOBAL) list.addGlobals(thread.owner().state<GlobalStore>());
    return list.take();
}

}  // namespace kx

using namespace kx;

// Starts an enumeration. The cursor is stored only after the whole list has been built, so the
// host's variable is untouched on failure. The host must give the cursor back through
// MOXENDENUMVAR.
MOXSTATUS kx::host::entries::MOXBEGINENUMVAROBJECT(HMOXTHREAD handle, HMOXMODULE module, uint16_t flags, int16_t level,
                                                   HMOXVARENUM* cursor, void* object) {
    return ExportStatus([&] {
        // The thread is checked before the cursor pointer, so a call that is wrong in both
        // respects reports the thread.
        moxThread& thread = ThreadOf(handle);
        if (!cursor) return Error::InvalidProcedureCall;
        *cursor = new _TAGHMOXVARENUM{{ListVariables(thread, {module, flags, level, object})}};
        return Error::None;
    });
}

// The same enumeration with no object. The leading :: calls the public export, whose boundary has
// already turned any exception into a status; the bare name here would mean the body.
MOXSTATUS kx::host::entries::MOXBEGINENUMVAR(HMOXTHREAD thread, HMOXMODULE module, uint16_t flags, int16_t level,
                                             HMOXVARENUM* cursor) {
    return ::MOXBEGINENUMVAROBJECT(thread, module, flags, level, cursor, nullptr);
}

// Steps through the list made when the enumeration began, without looking at the thread again.
// Procedures may have returned since then, and their records are still handed out.
MOXSTATUS kx::host::entries::MOXGETNEXTVAR(HMOXVARENUM cursor, VarInfo* info, int16_t size) {
    return NextRecord<VarInfo>(cursor, info, size, Error::BadVarInfoSize);
}

// Deleting a null cursor does nothing in C++, so null also gives 0. Any other cursor must not be
// used or ended again afterwards.
MOXSTATUS kx::host::entries::MOXENDENUMVAR(HMOXVARENUM cursor) {
    delete cursor;
    return 0;
}

// Finds one variable by name: it lists the candidates as an enumeration would and copies the first
// match, its owner included. On any failure `info` is left unwritten.
MOXSTATUS kx::host::entries::MOXGETVARINFOOBJECT(HMOXTHREAD handle, HMOXMODULE module, const char* name, uint16_t flags,
                                                 int16_t level, VarInfo* info, int16_t size, void* object) {
    return ExportStatus([&] {
        moxThread& thread = ThreadOf(handle);
        // The size must match exactly, so a host built with another layout of VarInfo is turned
        // away before anything is written to its record.
        if (size != sizeof(VarInfo)) return Error::BadVarInfoSize;
        if (!name || !info) return Error::InvalidProcedureCall;

        // Outer frames and declared globals are not searched, even if the caller's flags include
        // them.
        constexpr uint16_t kSearched = MOX_VAR_PARAMETER | MOX_VAR_LOCAL | MOX_VAR_MODULE | MOX_VAR_GLOBAL;
        // Hidden variables are always included, so a constant can be found without asking for it.
        // For example, MOX_VAR_LOCAL with MOX_VAR_OUTER_LOCALS becomes MOX_VAR_LOCAL with
        // MOX_VAR_HIDDEN.
        const auto chosen = static_cast<uint16_t>((flags & kSearched) | MOX_VAR_HIDDEN);
        const platform::CodePageName spelt{name};
        // The loop keeps the temporary vector alive until it ends, which is why the match is
        // copied out before returning.
        for (const VarInfo& variable : ListVariables(thread, {module, chosen, level, object})) {
            // Case is ignored and the first match wins. The order of the list thus sets the scope:
            // parameters, locals, module variables, then globals.
            if (!platform::EqualsIgnoringCase(variable.name, spelt)) continue;
            *info = variable;
            return Error::None;
        }
        // The same error serves every kind that was searched, and also flags that choose no
        // searchable kind at all.
        return Error::UnknownGlobal;
    });
}

// The search by name with no object, again through the public export and its boundary.
MOXSTATUS kx::host::entries::MOXGETVARINFO(HMOXTHREAD thread, HMOXMODULE module, const char* name, uint16_t flags,
                                           int16_t level, VarInfo* info, int16_t size) {
    return ::MOXGETVARINFOOBJECT(thread, module, name, flags, level, info, size, nullptr);
}
