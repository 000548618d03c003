/*
 * Sorts the outcomes of automation calls into script errors and words their messages. Failures to
 * create an object take their text from a table of known outcomes, while failures of an invoke
 * pass through a second table and then depend on the binding. Both paths look for a pending error
 * before they post, so the first error wins, and a code is set before its text.
 */
#include "engine/automation/ole/ole_errors.h"

#include <optional>

#include "engine/automation/ole/interfaces.h"
#include "engine/automation/ole/ole_classes.h"
#include "engine/core/instance/instance.h"
#include "engine/core/values/script_string.h"

namespace kx::automation {
namespace {

constexpr HRESULT kUnknownInterface = static_cast<HRESULT>(0x80020001);
constexpr HRESULT kUnknownLocale = static_cast<HRESULT>(0x8002000C);

std::optional<TextId> CreationText(HRESULT outcome) {
    switch (outcome) {
        case E_OUTOFMEMORY:
        case STG_E_INSUFFICIENTMEMORY: return TextId::CreationOutOfMemory;
        case STG_E_FILENOTFOUND:
        case STG_E_PATHNOTFOUND:
        case MK_E_CANTOPENFILE: return TextId::CreationFileNotFound;
        case STG_E_TOOMANYOPENFILES: return TextId::CreationTooManyFiles;
        case STG_E_ACCESSDENIED: return TextId::CreationAccessDenied;
        case STG_E_SHAREVIOLATION: return TextId::CreationSharingViolation;
        case STG_E_SHAREREQUIRED: return TextId::CreationShareRequired;
        case MK_E_SYNTAX: return TextId::MonikerSyntax;
        case MK_E_NOOBJECT: return TextId::NoSuchObject;
        default: return std::nullopt;
    }
}

// None stands for two things here: the call went well, or a late-bound guess was refused and the
// caller may guess again. A late DISP_E_MEMBERNOTFOUND still ends in NoSuchMember, while refusals
// that the table does not have can stay silent.
Error ErrorOfInvoke(HRESULT outcome, Binding binding) {
    switch (outcome) {
        case DISP_E_MEMBERNOTFOUND: return Error::NoSuchMember;
        case DISP_E_PARAMNOTFOUND:
        case DISP_E_TYPEMISMATCH: return Error::ArgumentTypeMismatch;
        case DISP_E_OVERFLOW: return Error::Overflow;
        case kUnknownInterface:
        case DISP_E_NONAMEDARGS:
        case DISP_E_BADVARTYPE:
        case DISP_E_EXCEPTION:
        case kUnknownLocale:
        case DISP_E_BADPARAMCOUNT: return Error::ObjectError;
        default: break;
    }
    // Successes other than S_OK are positive, such as S_FALSE with 1, so the sign decides.
    if (outcome >= 0) return Error::None;
    if (binding == Binding::Early) return Error::ObjectError;
    if (outcome == STG_E_INSUFFICIENTMEMORY) return Error::OutOfMemory;
    // The other refusals of IDispatch let the walk try another reading of the chain.
    return IsSameFamily(outcome, DISP_E_EXCEPTION) ? Error::None : Error::ObjectError;
}

std::string TextOf(Exception& exception, Binding binding) {
    constexpr std::string_view kSeparator = ": ";
    // A callee may put off filling in the strings until someone asks, so this has to run before
    // they are read.
    if (exception.deferredFillIn) exception.deferredFillIn(&exception);
    const std::string_view source = ScriptStringView(exception.source);
    const std::string_view description = ScriptStringView(exception.description);
    if (source.empty()) return std::string{description};
    // Source "Calc" and description "Overflow" give "Calc: Overflow". A late-bound source that
    // reaches the limit together with the separator goes out alone, since no character of the
    // description would fit.
    const bool leavesNoRoom = binding == Binding::Late && source.size() + kSeparator.size() >= kMaxMessageLength;
    if (description.empty() || leavesNoRoom) return std::string{source};
    return std::string{source}.append(kSeparator).append(description);
}

}  // namespace

void RaiseOleError(Error code, Context& context) {
    if (!context.hasPendingError()) SetContextError(context, code);
}

void RaiseOleError(Error code, Context& context, TextId text) {
    if (context.hasPendingError()) return;
    SetContextError(context, code);
    SetContextText(context,
                   context.instance() ? AutomationText(*context.instance(), text) : std::string{EngineText(text)});
}

void RaiseOleError(Error code, Context& context, HRESULT outcome) {
    if (const auto text = CreationText(Masked(outcome))) return RaiseOleError(code, context, *text);
    RaiseOleError(code, context);
}

Exception::~Exception() {
    for (BSTR text : {source, description, helpFile}) FreeScriptString(text);
}

void DispInvokeRaise(Context& context, HRESULT outcome, Exception& exception, Binding binding) {
    const Error code = ErrorOfInvoke(outcome, binding);
    if (!Failed(code) || context.hasPendingError()) return;
    SetContextError(context, code);
    // The exception's strings are read for DISP_E_EXCEPTION only; another outcome keeps the
    // standard text of its code.
    if (outcome == DISP_E_EXCEPTION) SetContextText(context, TextOf(exception, binding));
}

}  // namespace kx::automation
