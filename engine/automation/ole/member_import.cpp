/*
 * Turns the functions and variables of described interfaces into methods of the class that an
 * OleTypeNode stands for. Requests come either from the import of an interface, for all members,
 * or through REGME, for one name that is looked up when needed. Both lead to MemberImport, which
 * walks the type information, maps types through its moxRegContext and passes finished entries to
 * MOXREGISTERMETHOD. The node must already have its class type, as the entries are added to that
 * class.
 */
#include "engine/automation/ole/member_import.h"

#include "engine/automation/ole/import_context.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "platform/text/code_page.h"

namespace kx::automation {
namespace {

using platform::EqualsIgnoringCase;

constexpr int16_t kCdeclConvention = 10;
constexpr int16_t kPascalConvention = 11;

bool IsPut(int16_t invokeKind) {
    return invokeKind == MOX_INVOKE_PUT || invokeKind == MOX_INVOKE_PUTREF;
}

// Serves one request and keeps a reference to the node, which must outlive it. The constructor
// dereferences the node's type information, so that must not be null; RegisterTypeInfoMembers
// checks this first.
class MemberImport {
public:
    explicit MemberImport(const OleTypeNode& node)
        : node_{node}, import_{node.instance, *node.type.get(), node.flags} {}

    // True if at least one member went through. A member that fails does not stop the others.
    bool registerMembers(const char* wanted) {
        import_.log(TextId::MemberRegistrationStarts, {wanted ? wanted : "<All>"});
        const auto attributes = import_.attributes();
        if (!attributes) return false;
        // With no wanted name everything matches, even a function whose name can't be read;
        // RegisterMethodFromFuncDesc then reports that one. With a wanted name, a missing one
        // never matches.
        const auto isWanted = [&](const char* name) { return !wanted || (name && EqualsIgnoringCase(name, wanted)); };

        // The search goes on after a match, since reading and assigning a property are two functions.
        bool registered = false;
        for (uint16_t index = 0; index < attributes->functionCount; ++index) {
            const auto function = import_.function(index);
            // A description that can't be read ends this loop, but what was registered before it
            // stays and the variables are still tried.
            if (!function) break;
            if (isWanted(import_.memberName(function->memberId))) {
                registered |= !Failed(RegisterMethodFromFuncDesc(*function));
            }
        }
        for (uint16_t index = 0; index < attributes->variableCount; ++index) {
            const auto variable = import_.variable(index);
            if (!variable) break;
            const char* const name = import_.memberName(variable->memberId);
            if (name && isWanted(name)) registered |= !Failed(RegisterPropertyFromVarDesc(*variable, name));
        }
        return registered;
    }

private:
    Error RegisterMethodFromFuncDesc(const FUNCDESC& function) {
        const DISPID id = function.memberId;
        if (function.invokeKind != MOX_INVOKE_METHOD && function.invokeKind != MOX_INVOKE_GET &&
            !IsPut(function.invokeKind)) {
            return import_.report(Error::ImportedInvokeKind, {id, function.invokeKind});
        }
        const std::vector<const char*> names = import_.names(id);
        if (names.empty()) return import_.report(Error::TypeInfoCallFailed);
        LogImport(std::string{"Registering method "} + names[0] + " in class " + node_.name);

        // Negative counts must be turned away before mapParameters casts the count to size_t,
        // where -1 would become a huge number.
        if (function.parameterCount < 0 || function.optionalCount < 0 ||
            function.parameterCount + function.optionalCount > KX_MAX_IMPORTED_PARAMETERS) {
            return import_.report(Error::ImportedParameterCount, {id});
        }
        // These two members are registered without parameters, whatever their descriptions say, so
        // mapping is skipped and the optional count is set to 0 as well.
        const bool hasParameters =
            !EqualsIgnoringCase(names[0], "_getinstancedata") && !EqualsIgnoringCase(names[0], "_putinstancedata");
        std::vector<HostParameterEntry> parameters;
        if (const Error error = hasParameters ? mapParameters(function, names, parameters) : Error::None;
            Failed(error)) {
            return error;
        }

        if (!IsKnownConvention(function.convention)) {
            return import_.report(Error::ImportedConvention, {function.convention});
        }
        const TypeHandle result = import_.TypeDescToEngineType(function.result).without(TypeHandle::kByValue);
        if (result.isFailure()) return import_.report(Error::ImportedResultType, {id});
        if (function.kind == FUNC_NONVIRTUAL || function.kind == FUNC_STATIC) {
            return import_.report(Error::ImportedFunctionKind, {id, function.kind});
        }

        // Static and non-virtual functions are gone by now, so what is not dispatched is called
        // through the object's table.
        const int16_t routineKind = function.kind == FUNC_DISPATCH ? MOX_ROUTINE_DISPATCH : MOX_ROUTINE_TABLE_SLOT;
        // The offset in bytes becomes a slot number: with a MOXPROC of 8 bytes, offset 56 gives
        // slot 7. Of the conventions that IsKnownConvention lets through, CC_PASCAL and CC_STDCALL
        // share one number. `parameters` has to live until the call returns, as the entry only
        // points to its data.
        return add({.name = names[0],
                    .parameters = parameters.data(),
                    .routineNumber = static_cast<int16_t>(function.tableOffset / sizeof(MOXPROC)),
                    .convention = function.convention == CC_CDECL ? kCdeclConvention : kPascalConvention,
                    .parameterCount = static_cast<int16_t>(parameters.size()),
                    .optionalCount = hasParameters ? function.optionalCount : int16_t{0},
                    .invokeKind = function.invokeKind,
                    .resultType = result.bits(),
                    .routineKind = routineKind,
                    .routineValue = id});
    }

    Error mapParameters(const FUNCDESC& function, const std::vector<const char*>& names,
                        std::vector<HostParameterEntry>& parameters) {
        const auto count = static_cast<size_t>(function.parameterCount);
        for (size_t index = 0; index < count; ++index) {
            const ELEMDESC& parameter = function.parameters[index];
            TypeHandle type = import_.TypeDescToEngineType(parameter.type);
            if (type.isFailure()) return import_.report(Error::ImportedParameterType, {index});
            // In an assignment the last parameter is the new value, and those before it are
            // arguments such as an index. With two parameters, index 1 gets the mark.
            if (index + 1 == count && IsPut(function.invokeKind)) type = type.with(TypeHandle::kPutValue);
            if (parameter.flags & IDLFLAG_FRETVAL) type = type.with(TypeHandle::kResultParameter);
            // `names[0]` is the member's own name, so parameter 0 has `names[1]`. There may be
            // fewer names than parameters: "Item" and "row" with two parameters give "row" and
            // then null.
            parameters.push_back({index + 1 < names.size() ? names[index + 1] : nullptr, type.bits()});
        }
        return Error::None;
    }

    // A variable becomes a method that reads it and, unless it is read-only, a second one of the
    // same name that assigns it. Both are dispatched by the variable's member number.
    Error RegisterPropertyFromVarDesc(const VARDESC& variable, const char* name) {
        if (variable.kind != VAR_DISPATCH) return import_.report(Error::ImportedVariableKind, {variable.kind});
        const TypeHandle type = import_.TypeDescToEngineType(variable.type).without(TypeHandle::kByValue);
        if (type.isFailure()) return import_.report(Error::ImportedResultType, {variable.memberId});

        HostMethodEntry entry{.name = name,
                              .convention = kCdeclConvention,
                              .invokeKind = MOX_INVOKE_GET,
                              .resultType = type.bits(),
                              .routineKind = MOX_ROUTINE_DISPATCH,
                              .routineValue = variable.memberId};
        add(entry);
        if (variable.flags & VARFLAG_FREADONLY) return Error::None;

        // The assigning method takes a single parameter, named like the property and passed by
        // value, and gives no result. `entry` points to this local, so it must stay in scope until
        // `add` is done.
        const HostParameterEntry value{name, type.with(TypeHandle::kByValue | TypeHandle::kPutValue).bits()};
        entry.parameters = &value;
        entry.parameterCount = 1;
        entry.invokeKind = MOX_INVOKE_PUT;
        entry.resultType = MOX_TYPE_NO_VALUE;
        add(entry);
        return Error::None;
    }

    // Registers exactly one entry. A status other than 0 is logged here and also handed back as an
    // Error.
    Error add(const HostMethodEntry& entry) {
        const MOXSTATUS status = MOXREGISTERMETHOD(&node_.instance, node_.classType, 1, &entry, nullptr);
        if (status != 0) import_.log(TextId::MethodRegistrationFailed, {status});
        return ToError(status);
    }

    const OleTypeNode& node_;
    moxRegContext import_;
};

}  // namespace

bool RegisterTypeInfoMembers(const OleTypeNode& node, const char* name) {
    return node.type && MemberImport{node}.registerMembers(name);
}

}  // namespace kx::automation

// The class's value leads back to its node. A null name gives 0 here, because
// RegisterTypeInfoMembers would take it as a request for all members.
int16_t kx::host::entries::REGME(MOXTYPE, intptr_t value, const char* name, MOX_HCONTEXT) {
    using namespace kx::automation;
    const OleTypeNode* const node = OleTypeNode::fromValue(value);
    return node && name && RegisterTypeInfoMembers(*node, name);
}
