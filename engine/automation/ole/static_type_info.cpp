// Type information over a host's static tables. A library and its types share one count of references, so types may
// refer to each other freely.
#include <kx/type_info.h>

#include <span>
#include <vector>

#include "engine/core/exports/entries.h"
#include "engine/core/values/error_sink.h"

namespace kx::automation {
namespace {

class StaticLibrary;

struct StaticType : ITypeInfo {
    StaticLibrary& library;
    const KXTYPEENTRY& entry;

    std::span<const KXFUNCTIONENTRY> functions() const { return {entry.functions, entry.attributes.functionCount}; }
    std::span<const KXVARIABLEENTRY> variables() const { return {entry.variables, entry.attributes.variableCount}; }
};

class StaticLibrary : public ITypeLib {
public:
    explicit StaticLibrary(std::span<const KXTYPEENTRY> entries);

    uint32_t addRef() { return ++references_; }
    uint32_t release() {
        if (--references_ != 0) return references_;
        delete this;
        return 0;
    }

    uint32_t count() const { return static_cast<uint32_t>(types_.size()); }

    HRESULT typeAt(uint32_t index, ITypeInfo** type) {
        if (index >= count()) return E_FAIL;
        addRef();
        *type = &types_[index];
        return S_OK;
    }

    HRESULT indexOf(const KXTYPEENTRY* entry, uint32_t* index) const {
        for (*index = 0; *index < count(); ++*index) {
            if (&types_[*index].entry == entry) return S_OK;
        }
        return E_FAIL;
    }

private:
    std::vector<StaticType> types_;
    uint32_t references_ = 0;
};

StaticType& TypeAt(void* self) {
    return *static_cast<StaticType*>(self);
}

StaticLibrary& LibraryAt(void* self) {
    return *static_cast<StaticLibrary*>(self);
}

HRESULT QueryInterface(void* self, const GUID* interfaceId, void** object) {
    *object = KXSAMEGUID(interfaceId, &IID_IUnknown) ? self : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    static_cast<IUnknown*>(self)->table->addRef(self);
    return S_OK;
}

template <class T>
HRESULT Give(T* place, const T& value) {
    *place = value;
    return S_OK;
}

HRESULT GetNames(void* self, DISPID member, const char** names, uint16_t room, uint16_t* count) {
    const auto give = [&](std::span<const char* const> known) {
        for (*count = 0; *count < room && *count < known.size() && known[*count]; ++*count)
            names[*count] = known[*count];
        return HRESULT{S_OK};
    };
    for (const KXFUNCTIONENTRY& function : TypeAt(self).functions()) {
        if (function.description.memberId == member) return give(function.names);
    }
    for (const KXVARIABLEENTRY& variable : TypeAt(self).variables()) {
        if (variable.description.memberId == member) return give({&variable.name, 1});
    }
    return E_FAIL;
}

HRESULT GetDllEntry(void* self, DISPID member, int16_t invokeKind, HostLibraryEntry* entry) {
    for (const KXFUNCTIONENTRY& function : TypeAt(self).functions()) {
        const FUNCDESC& description = function.description;
        if (description.memberId == member && description.invokeKind == invokeKind && function.entry.library) {
            return Give(entry, function.entry);
        }
    }
    return E_FAIL;
}

constexpr ITypeInfoTable kTypeTable{
    .unknown = {QueryInterface, [](void* self) { return TypeAt(self).library.addRef(); },
                [](void* self) { return TypeAt(self).library.release(); }},
    .getName = [](void* self, const char** name) { return Give(name, TypeAt(self).entry.name); },
    .getTypeAttr = [](void* self, TYPEATTR* attributes) { return Give(attributes, TypeAt(self).entry.attributes); },
    .getFuncDesc = [](void* self, uint16_t index, FUNCDESC* function) -> HRESULT {
        const auto functions = TypeAt(self).functions();
        return index < functions.size() ? Give(function, functions[index].description) : E_FAIL;
    },
    .getVarDesc = [](void* self, uint16_t index, VARDESC* variable) -> HRESULT {
        const auto variables = TypeAt(self).variables();
        return index < variables.size() ? Give(variable, variables[index].description) : E_FAIL;
    },
    .getNames = GetNames,
    .getRefTypeOfImplType = [](void* self, uint16_t index, uint32_t* reference) -> HRESULT {
        return index == 0 ? TypeAt(self).library.indexOf(TypeAt(self).entry.base, reference) : E_FAIL;
    },
    .getRefTypeInfo = [](void* self, uint32_t reference,
                         ITypeInfo** type) { return TypeAt(self).library.typeAt(reference, type); },
    .getDllEntry = GetDllEntry,
    .getContainingTypeLib =
        [](void* self, ITypeLib** library) {
            TypeAt(self).library.addRef();
            return Give<ITypeLib*>(library, &TypeAt(self).library);
        },
};

constexpr ITypeLibTable kLibraryTable{
    .unknown = {QueryInterface, [](void* self) { return LibraryAt(self).addRef(); },
                [](void* self) { return LibraryAt(self).release(); }},
    .getTypeInfoCount = [](void* self) { return LibraryAt(self).count(); },
    .getTypeInfo = [](void* self, uint32_t index, ITypeInfo** type) { return LibraryAt(self).typeAt(index, type); },
};

StaticLibrary::StaticLibrary(std::span<const KXTYPEENTRY> entries) : ITypeLib{&kLibraryTable} {
    for (const KXTYPEENTRY& entry : entries) types_.push_back({{&kTypeTable}, *this, entry});
}

}  // namespace
}  // namespace kx::automation

ITypeInfo* kx::host::entries::KXCREATETYPEINFO(const KXTYPEENTRY* types, uint32_t count, uint32_t index) {
    ITypeInfo* type = nullptr;
    if (types == nullptr || index >= count) return nullptr;
    kx::ExportStatus([&] { (new kx::automation::StaticLibrary{{types, count}})->typeAt(index, &type); });
    return type;
}
