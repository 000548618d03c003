// The value of an expression while it is being compiled, and the nodes that references and argument lists are made of.
// All of them are plain data: nodes, names, detached code and constant strings belong to the compile's `NodePool`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/compiler/codegen/code_buffer.h"
#include "engine/core/values/type_handle.h"
#include "engine/core/values/variant.h"

namespace kx {
class moxSymbol;
struct ProcRecord;
}  // namespace kx

namespace kx::compiler {

struct MemberNode;
struct ExpressionNode;
struct ListNode;

struct ValueFlags {
    bool reference : 1 = false;        ///< A reference whose load has not been emitted; see `ParserValue::chain`.
    bool constant : 1 = false;         ///< A constant without code yet; see `ParserValue::constant`.
    bool argument : 1 = false;         ///< A reference that stands as a call argument: no default member is added.
    bool wantsObject : 1 = false;      ///< Wanted as an object: both sides of Set, the operands of Is and TypeOf.
    bool lateBound : 1 = false;        ///< The end of the chain is bound at run time.
    bool mayNeedLock : 1 = false;      ///< Storage that outlives the frame: a parameter, Global, module or Static.
    bool operatorOperand : 1 = false;  ///< The chain ends in an operator method such as ".+".
    bool unaryOperand : 1 = false;     ///< That operator is unary.
};

inline constexpr int kNoTemporary = -1;

/// The type of an omitted argument.
inline constexpr TypeHandle kMissingArgumentType{TypeHandle::kOptional, 0};

/// One of three things: a constant, a pending reference, or a value whose code ends the code buffer.
struct ParserValue {
    TypeHandle type{};
    CodePosition position = 0;  ///< Where the value's code begins, if it has any.
    ValueFlags flags;
    uint8_t storageClass = 0;  ///< Of a resolved reference: 255 Global, 254 module, else the parameter's position.
    uint8_t lockClass = 0;     ///< Of a resolved reference: 0, 1 or 2, and 0 once its lock is emitted.
    Variant constant{};        ///< Borrowed: copy it deeply to keep it beyond the current procedure.
    MemberNode* chain = nullptr;
    /// The temporary that holds a String value; none while it is a variable's or a constant's own descriptor.
    int temporary = kNoTemporary;

    bool hasCode() const { return !flags.reference && !flags.constant; }
};

/// Code taken out of the buffer, to be put back elsewhere.
using DetachedCode = std::span<const uint8_t>;

/// One element of a reference: a name with its arguments or subscripts.
struct MemberNode {
    std::string_view name;  ///< NUL-terminated; empty for a default member or a further list, as in `a.b(1)(2)`.
    TypeHandle suffixType{};
    ListNode* arguments = nullptr;  ///< Empty parentheses are a list of one null entry.
    MemberNode* next = nullptr;
    bool bang = false;  ///< Written with "!" instead of ".".

    // Set while the reference is resolved and compiled.
    bool lateBound = false;
    moxSymbol* symbol = nullptr;
    ProcRecord* record = nullptr;
    ExpressionNode* assignedValue = nullptr;
};

/// A value set aside with its code: an argument, a subscript, an operand of a statement.
struct ExpressionNode {
    ParserValue value;
    DetachedCode code;
    std::string_view name;     ///< The parameter of `name := value`, or the field of `.name = value`; NUL-terminated.
    bool dialogField = false;  ///< Written as `.name = value`.
    bool byValue = false;      ///< Written with ByVal, or passed to a ByVal parameter.

    // Set while the node is passed as an argument.
    bool keptForSecondCall = false;  ///< Its value is needed again, to write a property back after the call.
    bool lateBoundArgument = false;
    uint8_t argumentCode = 0;
    TypeHandle parameterType{};
    TypeHandle argumentType{};
    const ProcRecord* callee = nullptr;
    DetachedCode copyBack;  ///< Runs after the call.
    DetachedCode replay;    ///< Pushes the kept value again.
};

/// A list of arguments, the last one first.
struct ListNode {
    ExpressionNode* value = nullptr;
    ListNode* next = nullptr;
};

}  // namespace kx::compiler
