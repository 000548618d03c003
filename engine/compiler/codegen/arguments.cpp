// Passing one argument to its parameter.
#include "engine/compiler/codegen/arguments.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/copy_back.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {
namespace {

using namespace argument_code;

constexpr Error kMismatch = Error::ParameterTypeMismatch;

bool IsAny(TypeHandle parameter) {
    return parameter.is(TypeCode::Unconverted);
}

/// Whether a value of the one type converts to the other on its way into a call.
bool IsConvertible(TypeHandle argument, TypeHandle parameter) {
    if (argument.is(TypeCode::Adt) || parameter.is(TypeCode::GenericObject)) return false;
    return argument == TypeCode::Variant || parameter == TypeCode::Variant || argument == TypeCode::None ||
           (argument.isNumeric() && parameter.isNumeric());
}

/// The type in which a value reaches a parameter. Those without a form of their own reach an Any as Variants.
TypeHandle PassedType(TypeHandle argument, TypeHandle parameter) {
    if (!IsAny(parameter)) return parameter.base();
    const bool hasNoForm = argument == TypeCode::None || argument == TypeCode::Null || argument == kMissingArgumentType;
    if (hasNoForm) return TypeCode::Variant;
    return argument.isString() ? TypeCode::String : argument.base();
}

uint8_t ByValueCode(TypeHandle type) {
    switch (VarTypeOf(type)) {
        case VarType::Integer: return kInteger;
        case VarType::Single: return kSingleByValue;
        case VarType::Double:
        case VarType::Date: return kDoubleByValue;
        case VarType::Currency: return kCurrencyByValue;
        case VarType::String: return kStringByValue;
        case VarType::Object: return kObjectByValue;
        case VarType::Variant: return kVariantByValue;
        default: return kLong;
    }
}

uint8_t ByReferenceCode(TypeHandle type) {
    switch (VarTypeOf(type)) {
        case VarType::Double: return kDoubleByReference;
        case VarType::Currency: return kCurrencyByReference;
        case VarType::String: return kStringByReference;
        case VarType::Object: return kObjectByReference;
        case VarType::Variant: return kVariantByReference;
        default: return kAddress;
    }
}

/// Whether a callee may replace the object that `value` holds. A function's result and Me would reach it in a temporary
/// that has no reference of its own to give up.
bool IsSimpleVariable(const ParserValue& value) {
    if (!value.flags.reference || value.chain->next != nullptr || value.chain->record != nullptr) return false;
    return !static_cast<const moxVarSymbol&>(*value.chain->symbol).has(var_flag::kMe);
}

/// Gives an omitted argument the value that its parameter then takes. A Variant gets to know that it was omitted.
Error SupplyDefault(moxParser& parser, ExpressionNode& node) {
    const TypeHandle parameter = node.parameterType;
    if (!parameter.isOptional() || parameter.isArray()) return kMismatch;
    if (parameter.isNumeric()) node.value = MakeIntegerConstant(0);
    if (parameter.isString()) node.value = MakeStringConstant(parser, {});
    if (parameter.isObject()) node.value = MakeNothingConstant();
    return Error::None;
}

/// Checks a written ByVal against the parameter, and settles whether the argument goes by value.
Error CheckByValArgument(ExpressionNode& node) {
    const TypeHandle argument = node.argumentType;
    const TypeHandle parameter = node.parameterType;
    if (parameter.is(TypeCode::Adt) && argument.base() != parameter.base()) return kMismatch;

    if (node.byValue && !argument.is(TypeCode::Adt)) {
        if (argument.isArray() || argument.isUserType()) return Error::ByValNotAllowed;
        if (!parameter.isByValue() && !IsAny(parameter)) return kMismatch;
        if (argument == TypeCode::Variant && IsAny(parameter)) return Error::ByValNotAllowed;
    }
    node.byValue = parameter.isByValue() || (node.byValue && !argument.is(TypeCode::Adt));
    // Only the address of a record is ever pushed.
    if (node.byValue && PassedType(argument, parameter).isRecord()) return Error::ByValNotAllowed;
    return Error::None;
}

/// Copies the top of the stack into a temporary, and notes how to push it again for the second call.
void SaveArgumentValue(moxParser& parser, ExpressionNode& node, TypeHandle type) {
    if (!node.keptForSecondCall) return;
    // Addresses, text pointers and objects are all kept as four bare bytes.
    if (!type.isNumeric() && type != TypeCode::Variant) type = TypeCode::Long;

    const int temporary = AllocTemporary(parser, type);
    if (type == TypeCode::Variant) {
        parser.code.emit(Op::GENREF_V_W, temporary);
        NoteReleaseEntry(parser);
        EmitDeref(parser, type);
    } else {
        parser.code.emit(ValueOpsOf(type)->keep, temporary);
    }

    const CodePosition replay = EmitPushTempValue(parser, type, temporary);
    if (type == TypeCode::Variant) parser.code.emit(Op::DEREF_BYVAL_V);
    node.replay = DetachCode(parser, replay);
}

/// Converts the value on the stack for a by-value parameter.
Error ConvertByValueArgument(moxParser& parser, ExpressionNode& node) {
    ParserValue& value = node.value;
    const TypeHandle argument = value.type;
    const TypeHandle passed = PassedType(argument, node.parameterType);
    if (argument.isArray()) return kMismatch;

    if (argument.isObject() && passed.isObject()) {
        if (!ClassDerivesFrom(parser.instance, argument.number, passed.number)) return kMismatch;
    } else if (argument != passed) {
        if (!IsConvertible(argument, passed)) return kMismatch;
        EmitValueAs(parser, value, passed);
    }

    if (passed == TypeCode::String && !IsAlternateConvention(node.callee->convention)) {
        CoerceValue(parser, value, passed.with(TypeHandle::kByValue));
    }
    SaveArgumentValue(parser, node, passed);
    if (passed == TypeCode::Variant) parser.code.emit(Op::DEREF_BYVAL_V);
    node.argumentCode = ByValueCode(passed);
    return Error::None;
}

/// Where a by-reference argument comes from.
struct ArgumentSource {
    OnStack held = OnStack::Value;
    bool isVariable = false;   ///< Or a part of one, as opposed to a result.
    bool isParameter = false;  ///< Of the procedure being compiled.
};

/// Whether the callee can work on the argument's own storage.
bool IsCompatible(moxParser& parser, TypeHandle argument, TypeHandle parameter, const ArgumentSource& source) {
    if (argument.isObject() && parameter.is(TypeCode::GenericObject)) {
        // The callee may store an object of its parameter's class, which must suit our own caller's variable.
        return !source.isParameter || ClassDerivesFrom(parser.instance, parameter.number, argument.number);
    }
    if (argument.isObject() && parameter.isObject()) {
        return ClassDerivesFrom(parser.instance, argument.number, parameter.number) ||
               TestCommonBaseFlag0080(parser.instance, argument.number, parameter.number);
    }
    if (argument.isString()) return parameter == TypeCode::String;
    if (argument.is(TypeCode::DialogHandle)) return parameter.is(TypeCode::DialogHandle);
    return argument == parameter;
}

/// Turns what is on the stack into the address that a by-reference parameter takes. `temporary` gets the slot of the
/// temporary that stands in for the argument, if one is needed.
Error ConvertArgument(moxParser& parser, ExpressionNode& node, ArgumentSource source, int& temporary) {
    ParserValue& value = node.value;
    const TypeHandle argument = value.type;
    const TypeHandle parameter = node.parameterType;
    const TypeHandle passed = PassedType(argument, parameter);
    node.argumentCode = ByReferenceCode(IsAny(parameter) && passed.isObject() ? argument : parameter);

    if (argument.isArray() || parameter.isArray()) {
        const bool sameElements = parameter.isArray() && argument.base() == parameter.base();
        return argument.isArray() && (sameElements || IsAny(parameter)) ? Error::None : kMismatch;
    }

    const bool converts = !IsCompatible(parser, argument, passed, source);
    if (converts && !IsConvertible(argument, passed)) return kMismatch;
    if (converts && source.isVariable && argument.isNumeric() && passed.isNumeric()) return Error::InvalidParameterType;

    if (argument.is(TypeCode::FixedString)) temporary = CopyFixedStringToTemp(parser, value);
    if (converts) {
        if (source.held == OnStack::Address) LoadFromAddress(parser, value);
        EmitValueAs(parser, value, passed);
        source.held = OnStack::Value;
    }
    if (source.held == OnStack::Value) temporary = EmitValueReference(parser, value);
    return Error::None;
}

/// Passes an argument that is no reference, or whose value alone is wanted.
Error PassValue(moxParser& parser, ExpressionNode& node) {
    ParserValue& value = node.value;
    const bool isConstant = value.flags.constant;
    if (node.parameterType.isObject()) value.flags.wantsObject = true;
    ReattachCode(parser, node);
    EmitConstant(parser, value);

    // The callee could write into the constant data through a string's descriptor or text pointer.
    const bool isString = value.type == TypeCode::String;
    if (isConstant && isString) EmitValueReference(parser, value);
    if (node.byValue) return ConvertByValueArgument(parser, node);

    // Builtins leave their strings alone, so they can be lent a variable's own.
    const bool lendsString = isString && node.callee->isBuiltin() && node.parameterType.is(TypeCode::String);
    int temporary = kNoTemporary;
    const Error status = ConvertArgument(parser, node, {lendsString ? OnStack::Address : OnStack::Value}, temporary);
    SaveArgumentValue(parser, node, TypeCode::Long);
    return status;
}

}  // namespace

Error CompileReferenceArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack) {
    ParserValue& value = node.value;
    Link spare;
    const Links links = BuildReferenceLinks(parser, value.chain, spare);
    Link& last = links.back();
    const bool copiesBack = copyBack == CopyBack::Wanted && MarkCopyBack(parser, links, node);

    if (!EmitReferenceChain(parser, links, value)) return Error::AlreadyReported;
    const ArgumentSource source{
        .held = FinishLinkCall(parser, last, value, LateBoundRead::Argument),
        .isVariable = last.isStorage(),
        .isParameter = links.front().node->symbol->kind == SymbolKind::Parameter,
    };
    if (node.parameterType.is(TypeCode::GenericObject) && source.isParameter) {
        parser.code.emit(Op::CHK_OBJ_BYREF, node.parameterType.number);
    }

    Error status = Error::None;
    int temporary = kNoTemporary;
    if (node.byValue) {
        temporary = CopyFixedStringToTemp(parser, value);
        status = ConvertByValueArgument(parser, node);
    } else {
        status = ConvertArgument(parser, node, source, temporary);
        SaveArgumentValue(parser, node, TypeCode::Long);
    }

    if (copiesBack && !Failed(status)) {
        const CodePosition start = parser.code.position();
        EmitCopyBack(parser, links, {value.type.base(), temporary, node.lateBoundArgument});
        node.copyBack = DetachCode(parser, start);
    }
    return status;
}

Error PassArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack) {
    const ParserValue& value = node.value;
    if (value.type == kMissingArgumentType) {
        if (const Error status = SupplyDefault(parser, node); Failed(status)) return status;
    } else if (node.parameterType.is(TypeCode::GenericObject) && !node.parameterType.isByValue()) {
        if (!IsSimpleVariable(value)) return Error::ObjectOutputNotVariable;
    }

    node.argumentType = DeclaredTypeOf(value);
    if (const Error status = CheckByValArgument(node); Failed(status)) return status;

    // A fixed-length string is the usual buffer for a library routine to fill, even though it goes by value.
    const bool isBuffer = node.argumentType.is(TypeCode::FixedString) && !node.argumentType.isArray() &&
                          PassedType(node.argumentType, node.parameterType) == TypeCode::String;
    if (value.flags.reference && (!node.byValue || isBuffer)) return CompileReferenceArgument(parser, node, copyBack);
    return PassValue(parser, node);
}

Error PassExtraArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack) {
    if (node.byValue) return Error::ByValNotAllowed;
    const Error status =
        node.value.flags.reference ? CompileReferenceArgument(parser, node, copyBack) : PassValue(parser, node);
    node.argumentCode = node.value.type.isNumeric() ? kAddress : ByReferenceCode(node.value.type);
    return status;
}

}  // namespace kx::compiler
