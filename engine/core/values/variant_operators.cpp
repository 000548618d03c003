// Evaluates a row of the operator table on variants, for constant folding and for the Variant opcodes.
#include "engine/core/values/operator_table.h"
#include "engine/core/values/variant.h"

namespace kx {

namespace {

/// The type in which an operation that overflowed is tried again.
VarType WiderType(VarType type) {
    switch (type) {
        case VarType::Integer: return VarType::Long;
        case VarType::Long:
        case VarType::Single:
        case VarType::Date: return VarType::Double;
        default: return VarType::Invalid;
    }
}

/// One operand, with the values that stand in for it.
class OperandValue {
public:
    OperandValue(MOXCONTEXT& context, const Variant& value)
        : context_{context}, value_{&value}, defaultValue_{context}, converted_{context} {}

    /// Looks through a reference, and replaces an object by its default value. False when it has none.
    bool resolve() {
        if (value_->referencedType() == VarType::Object) {
            if (!GetDefaultValue(context_, *value_, defaultValue_)) return false;
            value_ = &defaultValue_;
        }
        if (value_->isByReference()) {
            referenced_ = Dereferenced(*value_);
            value_ = &referenced_;
        }
        return true;
    }

    VarType type() const { return value_->varType(); }

    /// Makes `typed()` the value in that type. Null stays Null.
    Error convert(VarType type) {
        typed_ = value_;
        if (value_->is(type) || value_->is(VarType::Null)) return Error::None;
        typed_ = &converted_;
        const Error status = _MOXVARIANTCHANGETYPE(context_, converted_, *value_, type);
        if (!Failed(status) || status == Error::OutOfMemory) return status;
        return status == Error::NotANumber ? Error::Overflow : Error::InvalidArguments;
    }

    const Variant& typed() const { return *typed_; }

private:
    MOXCONTEXT& context_;
    const Variant* value_;
    const Variant* typed_ = nullptr;
    Variant referenced_;
    ScopedVariant defaultValue_;
    ScopedVariant converted_;
};

/// Only conversion rows have cells without a routine.
Error ConvertWithoutRoutine(MOXCONTEXT& context, Variant& result, const Variant& operand, VarType type) {
    const Error status = _MOXVARIANTCHANGETYPE(context, result, operand, type);
    return status == Error::TypeMismatch ? Error::InvalidArguments : status;
}

/// Stores the outcome in the Empty variant `result`, which stays Empty on failure. `right` is null for a unary row.
Error Evaluate(MOXCONTEXT& context, const OperatorRow& row, Variant& result, OperandValue& left, OperandValue* right,
               CompareMode mode) {
    if (!left.resolve() || (right != nullptr && !right->resolve())) return Error::InvalidArguments;
    VarType type = row.selectType(left.type(), right != nullptr ? right->type() : VarType::Empty);
    if (type == VarType::Null) {
        result.setType(VarType::Null);
        return Error::None;
    }
    if (!row.cell(type).isValid()) return Error::InvalidArguments;

    for (;;) {
        Error status = left.convert(type);
        if (!Failed(status) && right != nullptr) status = right->convert(type);
        if (Failed(status)) return status;

        const OperatorCell& cell = row.cell(type, mode);
        if (cell.routine == nullptr) return ConvertWithoutRoutine(context, result, left.typed(), cell.resultType);
        result = Variant::ofType(cell.resultType);
        status = cell.routine(context, result, left.typed(), (right != nullptr ? *right : left).typed());
        if (!Failed(status)) return status;

        result = Variant{};
        if (status == Error::NotANumber) return Error::Overflow;
        type = WiderType(type);
        if (status != Error::Overflow || !row.cell(type).isValid()) return status;
    }
}

}  // namespace

Error VariantBinaryOp(MOXCONTEXT& context, const OperatorRow& row, Variant& result, const Variant& left,
                      const Variant& right, CompareMode mode) {
    OperandValue leftOperand{context, left};
    OperandValue rightOperand{context, right};
    Variant outcome{};
    const Error status = Evaluate(context, row, outcome, leftOperand, &rightOperand, mode);
    ReplaceVariant(context, result, outcome);
    return status;
}

Error VariantUnaryOp(MOXCONTEXT& context, const OperatorRow& row, Variant& result, const Variant& operand) {
    OperandValue onlyOperand{context, operand};
    Variant outcome{};
    const Error status = Evaluate(context, row, outcome, onlyOperand, nullptr, CompareMode::Binary);
    ReplaceVariant(context, result, outcome);
    return status;
}

}  // namespace kx
