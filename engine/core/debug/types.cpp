// The record types and registered data types of a module or of the Globals, and their members.
#include <kx/debug.h>

#include <utility>

#include "engine/core/debug/cursor.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/modules/module.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

struct _TAGHMOXTYPEENUM : kx::Cursor<TypeInfo> {
    const kx::ModuleTable* modules;
};

namespace kx {
namespace {

static_assert(sizeof(TypeInfo) == 53 && sizeof(MemberInfo) == 47);

using Kind = TypeDescriptor::Kind;

/// Indexes into a data type's entry points.
enum class MemberRoutine { Read = 1, Write = 2 };

/// The types of one origin. Whatever cannot be had is raised.
class TypeTable {
public:
    TypeTable(Instance& instance, HMOXMODULE module, uint16_t origin) : handle_{module}, origin_{origin} {
        if (origin == MOX_VAR_GLOBAL) {
            scope_ = instance.state<GlobalStore>().typeScope();
            return;
        }
        if (origin != MOX_VAR_MODULE) throw RaisedError{Error::BadEnumerationKind};
        module_ = instance.state<ModuleTable>().atSlot(ModuleSlot(module));
        if (!module_) throw RaisedError{Error::BadModuleHandle};
        scope_ = ScopeOf(*module_);
    }

    const TypeDescriptor& at(int index) const {
        if (index < 0 || index >= std::ssize(scope_.types) || scope_.types[index].kind == Kind::Array)
            throw RaisedError{Error::TypeNotInModule};
        return scope_.types[index];
    }

    TypeInfo describe(int index) const {
        const TypeDescriptor& type = at(index);
        TypeInfo info{.module = handle_,
                      .index = static_cast<int16_t>(index),
                      .memberCount = static_cast<int16_t>(type.members.entries.size()),
                      .origin = origin_};
        CopyName(info.name, type.name);
        if (type.kind == Kind::Extension || (type.flags & record_flag::kRegistered))
            info.flags |= MOX_TYPEINFO_REGISTERED;
        if (type.flags & record_flag::kApplicationDialog) info.flags |= MOX_TYPEINFO_APP_DIALOG;
        if (type.flags & record_flag::kUserDialog) info.flags |= MOX_TYPEINFO_USER_DIALOG;
        return info;
    }

    std::vector<TypeInfo> records() const {
        std::vector<TypeInfo> records;
        for (int index = 0; index < std::ssize(scope_.types); ++index) {
            if (scope_.types[index].kind == Kind::Record) records.push_back(describe(index));
        }
        return records;
    }

    MemberInfo member(const TypeDescriptor& type, size_t index) const {
        const VarEntry& entry = type.members.entries[index];
        MemberInfo info{.type = (module_ ? module_->mapType(entry.type) : entry.type).bits(), .offset = entry.offset};
        CopyName(info.name, type.members.names[index]);
        return info;
    }

    void* routine(int index, MemberRoutine which) const {
        const TypeDescriptor& type = at(index);
        if (type.kind != Kind::Extension) throw RaisedError{Error::TypeNotInModule};
        return scope_.routines[type.entryPoints[static_cast<size_t>(which)]];
    }

private:
    HMOXMODULE handle_;
    uint16_t origin_;
    const ModuleRecord* module_ = nullptr;
    TypeScope scope_;
};

uint16_t OriginOfMembers(uint16_t origin) {
    return origin == MOX_VAR_LOCAL ? uint16_t{MOX_VAR_MODULE} : origin;
}

void CallEscapably(EscapePoint& escape, void* routine, _TAGMOX_HADT* value, int16_t member, void* data) {
    using Routine = void (*)(_TAGMOX_HADT*, int16_t, void*);
    if (setjmp(escape.buffer) == 0) reinterpret_cast<Routine>(routine)(value, member, data);
}

/// What the routine raises is our result, and is kept from the script.
MOXSTATUS ExportMemberCall(HMOX handle, HMOXMODULE module, uint16_t origin, int16_t index, MemberRoutine which,
                           _TAGMOX_HADT* value, int16_t member, void* data) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        void* const routine = TypeTable{instance, module, OriginOfMembers(origin)}.routine(index, which);
        moxThread* const thread = CurrentThread();
        if (!thread) return Error::NotAThread;

        EscapePoint escape{thread};
        EscapePoint* const outerEscape = std::exchange(InnermostEscapePoint(), &escape);
        const auto outerError = std::exchange(thread->pending, {});
        CallEscapably(escape, routine, value, member, data);
        InnermostEscapePoint() = outerEscape;
        return std::exchange(thread->pending, outerError).code;
    });
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXBEGINENUMTYPE(HMOX handle, HMOXMODULE module, uint16_t origins, HMOXTYPEENUM* cursor) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (!cursor) return Error::InvalidProcedureCall;
        std::vector<TypeInfo> all;
        for (const uint16_t origin : {MOX_VAR_MODULE, MOX_VAR_GLOBAL}) {
            if (!(origins & origin)) continue;
            const std::vector<TypeInfo> records = TypeTable{instance, module, origin}.records();
            all.insert(all.end(), records.begin(), records.end());
        }
        *cursor = new _TAGHMOXTYPEENUM{{std::move(all)}, &instance.state<ModuleTable>()};
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETNEXTTYPE(HMOXTYPEENUM cursor, TypeInfo* info, int16_t size) {
    const MOXSTATUS status = NextRecord<TypeInfo>(cursor, info, size, Error::BadTypeInfoSize);
    const bool isStale = status == 0 && info->origin == MOX_VAR_MODULE && !cursor->modules->find(info->module);
    return isStale ? ToStatus(Error::BadModuleHandle) : status;
}

MOXSTATUS kx::host::entries::MOXENDENUMTYPE(HMOXTYPEENUM cursor) {
    delete cursor;
    return 0;
}

MOXSTATUS kx::host::entries::MOXFINDTYPE(HMOX handle, HMOXMODULE module, uint16_t origin, const char* name,
                                         int16_t* index) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (!name || !index) return Error::InvalidProcedureCall;
        const platform::CodePageName spelt{name};
        for (const TypeInfo& type : TypeTable{instance, module, origin}.records()) {
            if (!platform::EqualsIgnoringCase(type.name, spelt)) continue;
            *index = type.index;
            return Error::None;
        }
        return Error::TypeNotInModule;
    });
}

MOXSTATUS kx::host::entries::MOXGETTYPEINFO(HMOX handle, HMOXMODULE module, uint16_t origin, int16_t index,
                                            TypeInfo* info, int16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (size != sizeof(TypeInfo)) return Error::BadTypeInfoSize;
        if (!info) return Error::InvalidProcedureCall;
        *info = TypeTable{instance, module, origin}.describe(index);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETTYPEMEMBERS(HMOX handle, HMOXMODULE module, uint16_t origin, int16_t index,
                                               MemberInfo* members, uint16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        const TypeTable table{instance, module, OriginOfMembers(origin)};
        const TypeDescriptor& type = table.at(index);
        const size_t count = type.members.entries.size(), needed = count * sizeof(MemberInfo);
        if (size < needed || (size > needed && type.kind == Kind::Extension)) return Error::MemberBufferTooSmall;
        if (!members && count > 0) return Error::InvalidProcedureCall;
        for (size_t i = 0; i < count; ++i) members[i] = table.member(type, i);
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXFINDMEMBER(HMOX, HMOXMODULE, uint16_t, int16_t, const char*, MemberInfo*, int16_t) {
    return 1;
}

MOXSTATUS kx::host::entries::MOXGETADTMEMBER(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index,
                                             _TAGMOX_HADT* value, int16_t member, void* data) {
    return ExportMemberCall(instance, module, origin, index, MemberRoutine::Read, value, member, data);
}

MOXSTATUS kx::host::entries::MOXSETADTMEMBER(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index,
                                             _TAGMOX_HADT* value, int16_t member, void* data) {
    return ExportMemberCall(instance, module, origin, index, MemberRoutine::Write, value, member, data);
}
