// The checks of a chosen signature against its use, the compiler's own and the host's.
#include "engine/compiler/codegen/call_checks.h"

#include <algorithm>

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/core/instance/instance.h"

namespace kx::compiler {
namespace {

// Decides whether a resolved call fits the signature chosen for it, and lets the host's callbacks
// look at the call. CheckCallResult compares the wanted type with the declared one, and
// CheckArgumentCount pads the argument list with omitted optional arguments.
// CallCompileTimeCheckers needs that padding, since it walks arguments and parameters in step.
// Argument lists are linked from the last argument to the first, so the walk runs backwards.
// Faults go to the parser's diagnostics, and the two checks then give false.
constexpr int kMaxExtraArguments = 31;

std::string_view NameInMessages(moxParser& parser, const Callee& callee) {
    return callee.name.empty() ? MessageWord(parser, TextId::DefaultMember) : callee.name;
}

void ReportArgumentCountError(moxParser& parser, Error error, const Callee& callee) {
    parser.diagnostics.report(error, ProcedureKindText(parser, callee), NameInMessages(parser, callee));
}

/// Whether a call has a slot for a result of this type.
bool CanBeReturned(TypeHandle type) {
    return !type.isArray() &&
           (type.is(TypeCode::NoValue) || type.is(TypeCode::String) || type.is(TypeCode::Adt) || ValueOpsOf(type));
}

/// What a checker may see of an argument: a constant, or the class of an object.
bool DescribeArgument(const ParserValue& argument, Variant& description) {
    if (argument.flags.constant) {
        description = argument.constant;
    } else if (argument.type.isObject()) {
        // No object exists while compiling, so the reference is null and the class number is all
        // that is told.
        description = Variant::ofObject(nullptr, argument.type.number);
    }
    return argument.flags.constant || argument.type.isObject();
}

}  // namespace

ProcedureKind ProcedureKindCode(const ProcRecord& record) {
    const bool inOtherScript = record.convention == convention::kExternalScript;
    // Class membership is tested before the convention, so a class member in another script
    // becomes an ObjectModuleMethod and not OtherScript.
    if (record.has(proc_flag::kClassMember))
        return inOtherScript ? ProcedureKind::ObjectModuleMethod : ProcedureKind::Method;
    if (record.has(proc_flag::kDataTypeRoutine)) return ProcedureKind::DataTypeMember;
    if (record.isBuiltin()) return ProcedureKind::Builtin;
    if (inOtherScript) return ProcedureKind::OtherScript;
    return convention::IsInternal(record.convention) ? ProcedureKind::Script : ProcedureKind::Native;
}

Callee CalleeOf(const MemberNode& call) {
    return {call.symbol->name(), call.suffixType, ProcedureKindCode(*call.record)};
}

std::string_view ProcedureKindText(moxParser& parser, const Callee& callee) {
    const auto word = [&](TextId asStatement, TextId asFunction) -> std::string_view {
        // NoValue marks a call statement: CompileCallReference puts it in place of the written
        // suffix, and CompileBuiltinCall sets it for a builtin without a result.
        return MessageWord(parser, callee.expectedType == TypeCode::NoValue ? asStatement : asFunction);
    };
    switch (callee.kind) {
        case ProcedureKind::Builtin: return word(TextId::Statement, TextId::Function);
        case ProcedureKind::OtherScript: return word(TextId::ExternalSubprogram, TextId::ExternalFunction);
        case ProcedureKind::DataTypeMember: return word(TextId::MemberSubprogram, TextId::MemberFunction);
        case ProcedureKind::Method:
        case ProcedureKind::ObjectModuleMethod: return word(TextId::ObjectMethod, TextId::Function);
        default: return word(TextId::Subprogram, TextId::Function);
    }
}

void ReportParameterError(moxParser& parser, Error error, const Callee& callee, int number) {
    if (error == Error::AlreadyReported) return;
    parser.diagnostics.report(error, number, ProcedureKindText(parser, callee), NameInMessages(parser, callee));
}

int VisibleParameterCount(const ProcRecord& record) {
    // Hidden parameters are not written in the source, so they do not count: three parameters of
    // which one is hidden give 2.
    return static_cast<int>(std::count_if(record.argumentTypes.begin(), record.argumentTypes.end(),
                                          [](TypeHandle type) { return !type.isHiddenParameter(); }));
}

bool CheckCallResult(moxParser& parser, const MemberNode& call) {
    const ProcRecord& record = *call.record;
    const TypeHandle expected = call.suffixType;
    const auto refuse = [&](Error error) {
        parser.diagnostics.report(error, NameInMessages(parser, CalleeOf(call)));
        return false;
    };

    if (!CanBeReturned(record.resultType)) return refuse(Error::InvalidReturnType);
    // A property write wants no result, so neither the type comparison nor the Option Compare test
    // below applies to it.
    if (IsPropertyWrite(record)) return true;
    if (expected != TypeCode::NoValue) {
        if (record.resultType.is(TypeCode::NoValue)) return refuse(Error::SubUsedAsFunction);
        // None means that the name has no suffix, so that a result of whatever returnable type
        // will do.
        if (expected != TypeCode::None) {
            if (expected != record.resultType.base()) return refuse(Error::InvalidReturnType);
            // On a builtin even a suffix that matches is refused, unless it is that of String.
            if (record.isBuiltin() && expected != TypeCode::String) return refuse(Error::SuffixOnBuiltin);
        }
    }

    const bool comparesText = parser.options.compare == OptionCompare::Text;
    // The flag looked for is that of the opposite mode: under Option Compare Text, a routine
    // marked kCompareBinary is refused. A routine with neither flag passes in both modes.
    if (record.has(comparesText ? proc_flag::kCompareBinary : proc_flag::kCompareText)) {
        return refuse(Error::WrongOptionCompare);
    }
    return true;
}

bool CheckArgumentCount(moxParser& parser, MemberNode& call) {
    int visible = 0;
    int required = 0;
    for (const TypeHandle parameter : call.record->argumentTypes) {
        if (parameter.isHiddenParameter()) continue;
        ++visible;
        // This is the position of the last parameter that is not optional, not a count of such
        // parameters. Optional, required, optional gives required 2 and visible 3, so one argument
        // is too few and two are enough.
        if (!parameter.isOptional()) required = visible;
    }

    const int count = ListLength(call.arguments);
    const int most = TakesExtraArguments(*call.record) ? visible + kMaxExtraArguments : visible;
    if (count < required || count > most) {
        ReportArgumentCountError(parser, count > most ? Error::TooManyArguments : Error::TooFewArguments,
                                 CalleeOf(call));
        return false;
    }
    // With 3 visible parameters and 1 argument, 2 omitted ones are asked for. The number is
    // negative if extra arguments were given.
    call.arguments = AppendMissingArguments(parser, call.arguments, visible - count);
    return true;
}

std::span<const Variant> CallCompileTimeCheckers(moxParser& parser, const Link& link) {
    const MemberNode& call = *link.node;
    const std::vector<TypeHandle>& parameters = call.record->argumentTypes;
    // CheckArgumentCount must have run: it makes the list at least as long as the visible
    // parameters, and a negative difference would become a huge size here.
    const auto extras = static_cast<size_t>(ListLength(call.arguments) - VisibleParameterCount(*call.record));
    const size_t count = parameters.size() + extras;

    const std::span<Variant> values = parser.nodes.makeArray<Variant>(count);
    const std::span<MOX_TAGVARIANT*> shown = parser.nodes.makeArray<MOX_TAGVARIANT*>(count);
    const ListNode* argument = call.arguments;
    // Extra arguments have the highest indices and are met first. With 2 parameters and 1 extra,
    // count is 3, and index 2 is the extra.
    for (size_t i = count; i-- > 0;) {
        if (i >= parameters.size() || !parameters[i].isHiddenParameter()) {
            // The checkers get the pointers in reverse, the last argument in slot 0. An argument
            // that is neither constant nor object gets no pointer. Hidden parameters must not
            // advance the list, as they have no node in it.
            if (DescribeArgument(argument->value->value, values[i])) shown[count - 1 - i] = &values[i];
            argument = argument->next;
        } else if (parameters[i].is(TypeCode::HiddenConstant)) {
            // The type's number carries the constant itself, cut to 16 bits.
            values[i] = Variant::ofInteger(static_cast<int16_t>(parameters[i].number));
            shown[count - 1 - i] = &values[i];
        }
    }

    const moxProcSymbol* owner = NamedType(parser, link.ownerType);
    const MOXCALLDESCRIPTION description{owner != nullptr ? owner->name().c_str() : nullptr,
                                         GetSymbolType(owner).bits(), call.name.data()};
    const auto& checkers = parser.instance.callbacks.of(CallbackKind::CheckCall);
    for (size_t i = 0; i < checkers.size(); ++i) {
        reinterpret_cast<MOXCHECKCALLPROC>(checkers[i])(&description, static_cast<int16_t>(count), shown.data(),
                                                        parser.context.handle());
        parser.context.raisePendingError();
    }
    // The checkers were given pointers into this array, so a value that one of them writes for a
    // hidden constant is what the caller receives.
    return values;
}

}  // namespace kx::compiler
