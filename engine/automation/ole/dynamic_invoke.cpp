/*
 * Calls a member of an automation object by its name at run time. Invoke first turns the names
 * into numbers, using the instance's table where it can, then builds the arguments and calls the
 * object, repeating either request through RetryIfCallRejected. The result is converted before
 * by-reference arguments are written back. Failures leave as status codes, since DynamicInvoke
 * lets no exception out.
 */
#include "engine/automation/ole/dynamic_invoke.h"

#include <span>
#include <vector>

#include "engine/automation/ole/dispatch_arguments.h"
#include "engine/automation/ole/interfaces.h"
#include "engine/automation/ole/object_table.h"
#include "engine/automation/ole/ole_errors.h"
#include "engine/automation/ole/ole_values.h"
#include "engine/automation/ole/waiting.h"
#include "engine/core/instance/instance.h"

namespace kx::automation {
namespace {

struct DynamicCallRecord {
    IDispatch* object;
    const char* name;  ///< Null for the default member.
    std::span<const Variant> arguments;
    std::span<const char* const> argumentNames;
    uint16_t invokeKinds;
    Variant* result;
    Context& context;
};

/// The numbers of a member and of the arguments that its call names.
struct MemberNumbers {
    DISPID member = DISPID_VALUE;
    std::vector<DISPID> arguments;
};

// Stricter than a sign test: S_FALSE, which is 1, also counts as a refusal, so its numbers are
// neither used nor stored.
bool IsRefusal(HRESULT outcome) {
    return outcome < 0 || (outcome & 0xFFFF) != 0;
}

HRESULT AskForNumbers(const DynamicCallRecord& call, std::span<const char* const> names, DISPID* ids) {
    return RetryIfCallRejected(call.context.thread(), [&] {
        return Call(call.object, &IDispatchTable::getIdsOfNames, names.data(), static_cast<uint16_t>(names.size()),
                    ids);
    });
}

HRESULT FindNumbers(const DynamicCallRecord& call, MemberNumbers& numbers) {
    // The default member's parameters cannot be asked for by name, so its arguments go by their position.
    if (call.name == nullptr) return S_OK;
    // Argument names have a meaning only together with their member, so all are asked for at once
    // and the table is left out. A member with two named arguments gives three numbers: the first
    // is the member's, and the other two stay in the list. They are split before the outcome is
    // known, so the caller must check it first.
    if (!call.argumentNames.empty()) {
        std::vector<const char*> names{call.name};
        names.insert(names.end(), call.argumentNames.begin(), call.argumentNames.end());
        numbers.arguments.resize(names.size());
        const HRESULT outcome = AskForNumbers(call, names, numbers.arguments.data());
        numbers.member = numbers.arguments.front();
        numbers.arguments.erase(numbers.arguments.begin());
        return outcome;
    }

    OleObjectTable& table = call.context.instance()->state<OleObjectTable>();
    if (const auto known = table.lookUp(call.object, call.name)) {
        numbers.member = *known;
        return S_OK;
    }
    const HRESULT outcome = AskForNumbers(call, {&call.name, 1}, &numbers.member);
    // Only a number that the object confirmed is kept; after a refusal the next call asks again.
    if (!IsRefusal(outcome)) table.store(call.object, call.name, numbers.member);
    return outcome;
}

int16_t Invoke(const DynamicCallRecord& call) {
    Context& context = call.context;
    // Script code that runs while we wait may drop the last variable that holds the object.
    const auto held = Reference<IDispatch>::share(call.object);

    MemberNumbers numbers;
    if (const HRESULT outcome = FindNumbers(call, numbers); IsRefusal(outcome)) {
        // An object that does not know the name is reported by status alone, with no error raised
        // here. Outcomes in the family of RPC_E_SERVER_DIED say nothing about the member, so they
        // are raised as an object error.
        if (!IsSameFamily(outcome, RPC_E_SERVER_DIED)) return MOX_INVOKE_UNKNOWN_MEMBER;
        RaiseOleError(Error::ObjectError, context);
        return MOX_INVOKE_FAILED;
    }
    if ((call.invokeKinds & (MOX_INVOKE_PUT | MOX_INVOKE_PUTREF)) != 0) {
        // The assigned value is the first entry of the array, so its number has to come before
        // those of the named arguments.
        numbers.arguments.insert(numbers.arguments.begin(), DISPID_PROPERTYPUT);
    }

    DispatchArguments arguments{context, call.arguments.size()};
    // The caller's array already has the last argument first, as IDispatch wants it, while
    // DispatchArguments fills from the end. Adding backwards keeps the order: of three, index 2 is
    // added first and lands in entry 2, and index 0 ends in entry 0.
    for (size_t index = call.arguments.size(); index-- > 0;) arguments.add(call.arguments[index]);
    const DISPPARAMS parameters = arguments.parameters(numbers.arguments);
    Exception exception;
    // The arguments are built outside the retried part, so a repeated call passes the same copies.
    const HRESULT outcome = Masked(RetryIfCallRejected(context.thread(), [&] {
        return Call(call.object, &IDispatchTable::invoke, numbers.member, call.invokeKinds, &parameters, call.result,
                    &exception);
    }));

    if (outcome != S_OK) {
        // Whatever a failed call left in the result is released before the error is raised.
        KXCLEARVARIANT(call.result);
        DispInvokeRaise(context, outcome, exception, Binding::Late);
        return MOX_INVOKE_FAILED;
    }
    if (call.result) OleResultToVariant(context, *call.result);
    arguments.writeBack();
    return MOX_INVOKE_DONE;
}

}  // namespace

// The function is noexcept, so an exception that got past the handler would end the program. The
// handler raises it as an error on the context and reports MOX_INVOKE_FAILED.
int16_t DynamicInvoke(void* object, uint16_t /*classNumber*/, const char* name, int16_t argumentCount,
                      MOX_TAGVARIANT* arguments, int16_t nameCount, const char* const* names, uint16_t invokeKinds,
                      MOX_TAGVARIANT* result, int16_t /*bang*/, MOX_HCONTEXT handle) noexcept {
    Context& context = *Context::fromHandle(handle);
    try {
        return Invoke({.object = static_cast<IDispatch*>(object),
                       .name = name,
                       .arguments = {static_cast<Variant*>(arguments), static_cast<size_t>(argumentCount)},
                       .argumentNames = {names, static_cast<size_t>(nameCount)},
                       .invokeKinds = invokeKinds,
                       .result = static_cast<Variant*>(result),
                       .context = context});
    } catch (...) {
        RaiseOleError(CurrentExceptionAsError(), context);
        return MOX_INVOKE_FAILED;
    }
}

}  // namespace kx::automation
