// Turns a host's tables into the engine's registration calls. A table may be constant data at any alignment, so
// entries are copied out of it and nothing is ever written into it.
#include <cstring>
#include <vector>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/host/client.h"
#include "platform/memory/unaligned.h"

namespace kx::host {

namespace {

// Tables are walked and copied in steps of these sizes, so other packing would misread every entry
// after the first.
static_assert(sizeof(KXVALUEENTRY) == 50 && sizeof(KXPROCENTRY) == 64);

/// The bytes that entries may refer to by offset. Only a group says where they end.
class Block {
public:
    // Without a size the limit is `SIZE_MAX`, which suits the tables that do not say where they
    // end.
    explicit Block(const void* start, size_t size = SIZE_MAX) : start_(static_cast<const char*>(start)), size_(size) {}

    const char* at(size_t offset, size_t length) const {
        // Compares by subtraction because `offset + length` could wrap. With a size of 100, offset
        // 90 and length 20 fail as 20 > 10. The first test must come first, or `size_ - offset`
        // could wrap itself.
        if (offset > size_ || length > size_ - offset) throw RaisedError{Error::MalformedTable};
        return start_ + offset;
    }

    template <class Entry>
    std::vector<Entry> copy(size_t offset, size_t count) const {
        return CopyOut<Entry>(at(offset, count * sizeof(Entry)), count);
    }

    /// What a pointer in an entry means, when it may be an offset.
    const char* relocate(const void* pointer, size_t length) const {
        return IsOffset(pointer) ? at(reinterpret_cast<uintptr_t>(pointer), length) : static_cast<const char*>(pointer);
    }

    const char* relocateText(const char* text) const {
        if (!IsOffset(text)) return text;
        // Each character is fetched through `at`, so a text that runs to the end of its group
        // without a terminator is a malformed table and is not read further.
        size_t end = reinterpret_cast<uintptr_t>(text);
        while (*at(end, 1) != '\0') ++end;
        return relocate(text, 1);
    }

    template <class Entry>
    static std::vector<Entry> CopyOut(const char* first, size_t count) {
        std::vector<Entry> entries(count);
        // An empty vector may have no storage, and `memcpy` must not be given a null pointer even
        // for no bytes.
        if (count > 0) std::memcpy(entries.data(), first, count * sizeof(Entry));
        return entries;
    }

private:
    // Values from 1 to 65535 count as offsets: 64 means 64 bytes from the start of the block. Null
    // stays null and means that nothing was given; anything larger is a pointer already.
    static bool IsOffset(const void* pointer) { return pointer && reinterpret_cast<uintptr_t>(pointer) <= UINT16_MAX; }

    const char* start_;
    size_t size_;
};

template <size_t Size>
const char* NameIn(const char (&field)[Size]) {
    // A name that fills its field without a terminator is refused, as the engine would read on
    // past it. The result points into the entry, which must outlive its use.
    if (!std::memchr(field, '\0', Size)) throw RaisedError{Error::MalformedTable};
    return field;
}

/// Counts the entries that a walk has taken, for a host that wants to know.
class Tally {
public:
    // With no counter given it counts into its own member, so `add` needs no test. The caller's
    // counter is cleared even if nothing is then registered.
    explicit Tally(int16_t* count) : count_(count ? count : &unwanted_) { *count_ = 0; }
    void add() { ++*count_; }

private:
    int16_t unwanted_;
    int16_t* count_;
};

/// The boundary of an export that walks a table up to the entry with an empty name.
template <class Entry, class Take>
MOXSTATUS ExportWalk(HKXCLIENT handle, const Entry* table, int16_t* count, Take take) noexcept {
    return ExportOnClient(handle, [&](ClientRecord&) {
        if (!table) return ToStatus(Error::HostBadArgument);
        Tally tally{count};
        for (const Entry* entry = table; entry->name[0] != '\0'; ++entry) {
            // Counted before it is taken, so the count includes an entry that fails: if the third
            // fails, the host sees 3.
            tally.add();
            // Offsets count from the start of the table and not from the entry. The first failure
            // ends the walk, and nothing here undoes the entries before it.
            if (const MOXSTATUS status = take(*entry, Block{table})) return status;
        }
        return MOXSTATUS{0};
    });
}

/// Calls `take` with each group's bytes, from its count on, and its number of entries, until one fails.
template <class Take>
Error ForEachGroup(const KXGROUPEDTABLE* table, Take take) {
    const auto header = platform::Load<KXGROUPEDTABLE>(table);
    // Read as signed, so a count with its top bit set is malformed and not a very long table.
    const auto groupCount = static_cast<int16_t>(header.groupCount);
    if (groupCount < 0) return Error::MalformedTable;

    const char* next = reinterpret_cast<const char*>(table) + sizeof header;
    for (int i = 0; i < groupCount; ++i) {
        const auto group = platform::Load<KXGROUP>(next);
        // No group may be larger than the header's `largestGroup`, and this is tested before any
        // of its entries are read.
        if (group.size > static_cast<uint16_t>(header.largestGroup) || group.entryCount < 0)
            return Error::MalformedTable;
        // A group's size counts from its entry count on, so only the size field is stepped over
        // here. The block then starts at the count, and adding the size below leads to the next
        // group.
        next += sizeof group.size;
        if (const Error error = take(Block{next, group.size}, group.entryCount); Failed(error)) return error;
        next += group.size;
    }
    return Error::None;
}

// Offset 0 of a group's block is its entry count, and the entries follow directly.
constexpr size_t kFirstEntryOfGroup = sizeof(KXGROUP::entryCount);

/// A host's value as the engine takes it, which for a String is a descriptor.
class EngineValue {
public:
    EngineValue(const ClientRecord& client, MOXTYPE type, const void* value) : value_(value) {
        // Other types pass the host's pointer through, and the destructor then frees a descriptor
        // that is still empty.
        if (type != MOX_TYPE_STRING) return;
        moxHeapObject& heap = Instance::fromHandle(client.instance)->heap;
        if (const Error error = SetStringDescr(heap, text_, static_cast<const char*>(value)); Failed(error))
            throw RaisedError{error};
        // From here `get` points into this object, so it must live until the engine's call has
        // returned.
        value_ = &text_;
    }
    // A copy would point at the other object's descriptor, and both would free the same text.
    EngineValue(const EngineValue&) = delete;
    EngineValue& operator=(const EngineValue&) = delete;
    ~EngineValue() { FreeStringDescr(text_); }

    const void* get() const { return value_; }

private:
    const void* value_;
    StringDescr text_{};
};

/// A copy of a member table in which every offset has become a pointer.
class RelocatedMembers {
public:
    RelocatedMembers(const Block& block, size_t offset, int count) {
        // Keeps the number of members within what `count` can narrow to 16 bits without loss.
        if (count < 0 || count > INT16_MAX) throw RaisedError{Error::MalformedTable};
        members_ = block.copy<HostMethodEntry>(offset, count);
        for (HostMethodEntry& member : members_) {
            member.name = block.relocateText(member.name);
            // A member without parameters keeps its pointer and count as the host gave them.
            if (!member.parameters || member.parameterCount <= 0) continue;
            const char* first = block.relocate(member.parameters, member.parameterCount * sizeof(HostParameterEntry));
            // Growth of the outer vector moves the inner ones but not their storage, so pointers
            // already put into earlier members stay valid.
            auto& parameters =
                parameters_.emplace_back(Block::CopyOut<HostParameterEntry>(first, member.parameterCount));
            // Only the entries are copied. The names still point into the host's memory, which
            // must last until the registration is done.
            for (HostParameterEntry& parameter : parameters) parameter.name = block.relocateText(parameter.name);
            member.parameters = parameters.data();
        }
    }

    Error makeClass(const ClientRecord& client, const char* name, uint16_t flags, MOXTYPE& result) const {
        MOXSTATUS status = 0;
        const MOXTYPE type = MOXREGISTERCLASS(client.instance, name, 0, 0, 0, nullptr, count(), members_.data(),
                                              nullptr, nullptr, flags, nullptr, &status);
        // Failure can come in two ways: as a type whose low 16 bits are `MOX_TYPE_FAILURE` and
        // whose number is the error, or in `status`. `result` is set only when neither occurred.
        if (static_cast<uint16_t>(type) == MOX_TYPE_FAILURE) return ToError(MOX_TYPE_NUMBER(type));
        if (status == 0) result = type;
        return ToError(status);
    }

    Error addTo(const ClientRecord& client, MOXTYPE type) const {
        return ToError(MOXREGISTERMETHOD(client.instance, type, count(), members_.data(), nullptr));
    }

private:
    int16_t count() const { return static_cast<int16_t>(members_.size()); }

    std::vector<HostMethodEntry> members_;
    std::vector<std::vector<HostParameterEntry>> parameters_;
};

/// The boundary of an export whose body needs arguments that may be missing.
template <class Body>
MOXSTATUS ExportGiven(HKXCLIENT handle, bool hasArguments, Body body) noexcept {
    // Missing arguments are answered here, before the handle is used, so the bodies may rely on
    // what they tested for.
    return hasArguments ? ExportOnClient(handle, body) : ToStatus(Error::HostBadArgument);
}

}  // namespace

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

MOXSTATUS entries::KXREGISTERCONST(HKXCLIENT handle, const char* name, MOXTYPE type, uint16_t, const void* value) {
    return ExportGiven(handle, name && value, [&](ClientRecord& client) {
        // The temporary `EngineValue` lasts to the end of this statement, so a String's descriptor
        // is still there while the engine reads it. The flags that the caller passes have no
        // effect; the scope is the module's.
        return ::MOXREGISTERCONST(client.instance, name, type, MOX_SCOPE_MODULE,
                                  EngineValue{client, type, value}.get());
    });
}

MOXSTATUS entries::KXREGISTERCONSTS(HKXCLIENT handle, const KXVALUEENTRY* table, int16_t* count) {
    return ExportWalk(handle, table, count, [&](const KXVALUEENTRY& entry, const Block& block) {
        // These types have their value in the entry itself. For the others the entry holds an
        // offset from the start of the table.
        const bool isInline = entry.type >= MOX_TYPE_INTEGER && entry.type <= MOX_TYPE_SINGLE;
        const void* value = isInline ? static_cast<const void*>(&entry.value) : block.at(entry.value.offset, 0);
        return ::KXREGISTERCONST(handle, NameIn(entry.name), entry.type, entry.flags, value);
    });
}

MOXSTATUS entries::KXREGISTERCONSTSEX(HKXCLIENT handle, const KXGROUPEDTABLE* table, int16_t* count) {
    return ExportGiven(handle, table, [&](ClientRecord&) {
        // One tally serves all groups, so the count runs on from group to group.
        Tally tally{count};
        return ForEachGroup(table, [&](const Block& group, int entryCount) {
            for (const KXVALUEENTRY& entry : group.copy<KXVALUEENTRY>(kFirstEntryOfGroup, entryCount)) {
                tally.add();
                // Grouped constants must be Integers, whose value lies in the entry, so no offset
                // has to be resolved here.
                if (entry.type != MOX_TYPE_INTEGER) return Error::MalformedTable;
                if (const MOXSTATUS status = ::KXREGISTERCONST(handle, NameIn(entry.name), entry.type, 0, &entry.value))
                    return ToError(status);
            }
            return Error::None;
        });
    });
}

MOXSTATUS entries::KXREGISTERPROC(HKXCLIENT handle, uint16_t flags, const char* name, int16_t parameterCount,
                                  const MOXTYPE* types, const char* library, int16_t ordinal) {
    return ExportGiven(handle, name && types && library, [&](ClientRecord& client) {
        return ::MOXREGISTERDLLPROCEX(client.instance, flags, name, parameterCount, types, library, ordinal);
    });
}

MOXSTATUS entries::KXREGISTERPROCS(HKXCLIENT handle, const KXPROCENTRY* table, int16_t* count) {
    return ExportWalk(handle, table, count, [&](const KXPROCENTRY& entry, const Block& block) {
        // There is one type more than there are parameters: 3 parameters need 4 types. A negative
        // count copies a single type and is itself passed on unchanged.
        const auto types = block.copy<MOXTYPE>(entry.typesOffset, std::max(int{entry.parameterCount}, 0) + 1);
        return ::KXREGISTERPROC(handle, entry.flags, NameIn(entry.name), entry.parameterCount, types.data(),
                                NameIn(entry.library), entry.ordinal);
    });
}

MOXSTATUS entries::KXREGISTERVAR(HKXCLIENT handle, const char* name, MOXTYPE type, uint16_t flags, const void* value) {
    // Only the name is required, since a variable may be registered without a value.
    return ExportGiven(handle, name, [&](ClientRecord& client) {
        const MOXSTATUS status = ::MOXREGISTERVAR(client.instance, name, type, static_cast<int16_t>(flags));
        const bool isKnown = status == 0 || ToError(status) == Error::VariableRedefined;
        // Only a Global takes a value here. For other flags, or without a value, the status of the
        // registration is the whole answer.
        if (!isKnown || flags != KX_VARIABLE_GLOBAL || !value) return status;
        // A name registered before still takes the value, and the caller still hears that it was.
        const MOXSTATUS created =
            ::MOXCREATEGLOBAL(client.instance, name, type, EngineValue{client, type, value}.get(), 0);
        return created != 0 ? created : status;
    });
}

MOXSTATUS entries::KXREGISTERVARS(HKXCLIENT handle, const KXVALUEENTRY* table, int16_t* count) {
    return ExportWalk(handle, table, count, [&](const KXVALUEENTRY& entry, const Block& block) {
        // Offset 0 would be the table's own first entry, so it stands for no value.
        const void* value = entry.value.offset != 0 ? block.at(entry.value.offset, 0) : nullptr;
        return ::KXREGISTERVAR(handle, NameIn(entry.name), entry.type, entry.flags, value);
    });
}

MOXSTATUS entries::KXCREATEDEFAULTOBJECT(HKXCLIENT handle, const char* name, MOXTYPE type, const void* object) {
    // An empty name is refused as well as a null one, and unlike in `KXREGISTERVAR` the object
    // must be given.
    if (!name || !*name || !object) return ToStatus(Error::HostBadArgument);
    return ::KXREGISTERVAR(handle, name, type, KX_VARIABLE_GLOBAL, object);
}

MOXSTATUS entries::KXREGISTERCLASS(HKXCLIENT handle, const char* name, int16_t memberCount,
                                   const HostMethodEntry* members, uint16_t flags, MOXTYPE* type) {
    return ExportGiven(handle, name && members && type, [&](ClientRecord& client) {
        // Offsets in the members count from the start of their array. The relocated copy lasts
        // until `makeClass` has returned.
        return RelocatedMembers{Block{members}, 0, memberCount}.makeClass(client, name, flags, *type);
    });
}

MOXSTATUS entries::KXREGISTERCLASSEX(HKXCLIENT handle, const char* name, const KXGROUPEDTABLE* table, uint16_t flags,
                                     MOXTYPE* type) {
    return ExportGiven(handle, name && table && type, [&](ClientRecord& client) {
        MOXTYPE made = 0;
        const Error error = ForEachGroup(table, [&](const Block& group, int entryCount) {
            const RelocatedMembers members{group, kFirstEntryOfGroup, entryCount};
            // The first group makes the class and the later ones add to it, so three groups mean
            // one `makeClass` and two `addTo`. `made` stays 0 until the class exists.
            return made ? members.addTo(client, made) : members.makeClass(client, name, flags, made);
        });
        // The caller's type is written only after every group has succeeded. A table without
        // groups also gets here and gives 0.
        if (!Failed(error)) *type = made;
        return error;
    });
}

MOXSTATUS entries::KXREGISTERMETHODS(HKXCLIENT handle, MOXTYPE type, int16_t memberCount,
                                     const HostMethodEntry* members) {
    return ExportGiven(handle, members, [&](ClientRecord& client) {
        // Takes the same kind of member array as `KXREGISTERCLASS`, with the same meaning of
        // offsets, but for a type that exists already.
        return RelocatedMembers{Block{members}, 0, memberCount}.addTo(client, type);
    });
}
