// The checks of names and types that all registration calls share.
#include "engine/compiler/registration/host_input.h"

#include "engine/core/symbols/name_resolution.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx::compiler {

std::string_view CheckedName(std::string_view name) {
    constexpr size_t kMaxNameLength = 40;
    Require(!name.empty(), Error::InvalidProcedureCall);
    Require(name.size() <= kMaxNameLength, Error::NameTruncated);
    return name;
}

TypeHandle HostType(const Instance& instance, MOXTYPE type, bool permanent) {
    const TypeHandle handle = TypeHandle::fromBits(type);
    const moxProcSymbol* named = handle.isUserType() ? SymbolByNumber(instance, handle.number) : nullptr;
    Require(named == nullptr || !permanent || named->isPermanent(), Error::BaseClassIsLocal);
    return handle;
}

TypeHandle HostStorageType(const Instance& instance, MOXTYPE type, bool permanent) {
    const TypeHandle handle = HostType(instance, type, permanent);
    // The codes of hidden parameters, of a Sub's result and of the compiler's own temporaries have no store, so a
    // variable of one would take assignments that leave their values on the stack.
    Require(IsValueType(handle), Error::InvalidType);
    if (handle.isUserType()) {
        const TypeHandle named = GetSymbolType(SymbolByNumber(instance, handle.number));
        Require(handle.isObject() ? named.isObject() : named == handle.base(), Error::InvalidType);
    }
    return handle;
}

}  // namespace kx::compiler
