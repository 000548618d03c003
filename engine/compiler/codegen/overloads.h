// Choosing among the signatures of a procedure or member: scoring the arguments against each, and putting named
// arguments in their places. Nothing here emits code.
#pragma once

#include <limits>
#include <string_view>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/class_symbol.h"

namespace kx::compiler {

/// What the use of a name asks of a signature.
struct CallWish {
    TypeHandle resultType{};   ///< None for any result, NoValue in a call statement.
    uint16_t invokeKinds = 0;  ///< The acceptable ones; 0 for all.
    TypeHandle storedType{};   ///< Of the value that is assigned to a property.
};

struct OverloadChoice {
    moxSymbol* symbol = nullptr;
    ProcRecord* record = nullptr;
    ListNode* arguments = nullptr;  ///< In the order of the record's parameters, and without names.
    int score = std::numeric_limits<int>::min();
    bool fits = false;  ///< The number of arguments is right.

    /// Why the named arguments suited no signature, and the parameter concerned.
    Error failure = Error::None;
    std::string_view failedParameter;

    /// Binds `node` to the choice.
    void applyTo(MemberNode& node) const;
    void reportFailure(moxParser& parser) const;
};

/// The best signature of `procedure` for these arguments; of equals, the newest.
OverloadChoice BindNamedArguments(moxParser& parser, moxSymbol& procedure, ListNode* arguments, const CallWish& wish);

/// The best member of a class or its bases for `node`. Where none fits but a member of that name yields an object, that
/// member is chosen and a node for the object's default member is put behind `node`.
OverloadChoice SelectClassMethod(moxParser& parser, moxClassSymbol& owner, MemberNode& node, const CallWish& wish);

/// Whether the class or one of its bases has a member of that name.
bool HasMember(moxParser& parser, TypeHandle objectType, std::string_view name);

/// The routine that writes the property which `node` reads, with the same parameters and type; or null.
ProcRecord* FindExactSignature(moxParser& parser, TypeHandle objectType, const MemberNode& node);

/// The member `name` of a record, dialog or data type; null after a report. `ownerName` is for the message.
moxTypeSymbol* LookupRecordField(moxParser& parser, TypeHandle type, std::string_view ownerName, std::string_view name);

bool IsPropertyWrite(const ProcRecord& record);
/// The type of the value that a property write takes, with its flags.
TypeHandle PutValueType(const ProcRecord& record);
bool TakesExtraArguments(const ProcRecord& record);

}  // namespace kx::compiler
