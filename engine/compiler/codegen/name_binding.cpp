// Decides what each name of a reference denotes. This emits no code, but may add nodes to the chain: "me" or the
// default variable in front, and default members behind. A chain may be bound again after it has been extended.
#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/operators.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"
#include "platform/text/code_page.h"

namespace kx::compiler {
namespace {

bool IsPlainName(const MemberNode& node) {
    return node.arguments == nullptr && node.next == nullptr;
}

/// True and False are ordinary constants, declared when a script that has no such name first uses them.
moxSymbol* FindValueName(moxParser& parser, std::string_view name) {
    if (moxSymbol* symbol = FindProcSymbol(parser.instance, name)) return symbol;
    const bool isTrue = platform::EqualsIgnoringCase(name, "true");
    if (!isTrue && !platform::EqualsIgnoringCase(name, "false")) return nullptr;
    return DeclareConstant(parser, name, SymbolScope::Module, TypeCode::Integer, MakeIntegerConstant(isTrue ? -1 : 0));
}

class ReferenceBinder {
public:
    /// `found` is what the first name was found to be, when the caller has looked it up already.
    ReferenceBinder(moxParser& parser, ParserValue& value, AccessMode mode, TypeHandle storedType,
                    moxSymbol* found = nullptr)
        : parser_(parser),
          diagnostics_(parser.diagnostics),
          value_(value),
          mode_(mode),
          storedType_(storedType),
          found_(found) {}

    Error bind() {
        moxSymbol* symbol = findFirstSymbol();
        if (symbol == nullptr) {
            if (!mode_.declares) return Error::VariableUndefined;
            diagnostics_.reportFirst(Error::VariableUndefined, value_.chain->name);
            return Error::AlreadyReported;
        }
        if (!bindFirst(*value_.chain, static_cast<moxVarSymbol&>(*symbol))) return Error::AlreadyReported;

        MemberNode* last = value_.chain;
        for (; last->next != nullptr && !last->lateBound; last = last->next) {
            if (!bindMember(*last, *last->next)) return Error::AlreadyReported;
        }
        finish(*last);
        return Error::None;
    }

private:
    // ---- The first element ----

    moxSymbol* findFirstSymbol() {
        MemberNode& node = *value_.chain;
        moxSymbol* symbol = found_ != nullptr ? found_ : FindValueName(parser_, node.name);
        if (symbol != nullptr && symbol->kind == SymbolKind::FunctionResult && !denotesResult(node, *symbol)) {
            symbol = mode_.stores ? nullptr : FindResolvedProc(parser_.instance, node.name);
        }
        return symbol != nullptr ? symbol : findUndeclared(node);
    }

    /// A name that is no value of its own: a member of Me or of the default object, a dialog, or a new variable.
    /// Apart, so that the common case does not pay for the frame of the rare one.
    [[gnu::noinline]] moxSymbol* findUndeclared(MemberNode& node) {
        if (isMemberOf(parser_.objectModuleClass, node)) return putInFront(FindProcSymbol(parser_.instance, "me"));
        if (isMemberOf(parser_.names.defaultClass, node)) return putInFront(parser_.names.defaultVariable);
        if (moxSymbol* record = findDialogRecord(node.name)) return record;
        if (!mode_.declares || !IsPlainName(node)) return nullptr;
        return DeclareImplicitVariable(parser_, node.name, node.suffixType);
    }

    /// Inside a function, its name is the result variable only where it is assigned; anywhere else it is a call.
    bool denotesResult(const MemberNode& node, const moxSymbol& result) const {
        if (result.type == TypeCode::NoValue) return false;
        if (node.symbol == &result || (mode_.stores && IsPlainName(node))) return true;
        return value_.flags.operatorOperand && node.arguments == nullptr;
    }

    bool isMemberOf(moxClassSymbol* owner, const MemberNode& node) {
        if (owner == nullptr) return false;
        MemberNode trial = node;
        const OverloadChoice choice = SelectClassMethod(parser_, *owner, trial, memberWish(node));
        return choice.record != nullptr || Failed(choice.failure);
    }

    moxSymbol* putInFront(moxSymbol* object) {
        if (object == nullptr) return nullptr;
        MemberNode* node = NewMemberNode(parser_, object->name());
        node->next = std::exchange(value_.chain, node);
        return object;
    }

    /// The name of an application dialog stands for a hidden record of its type.
    moxSymbol* findDialogRecord(std::string_view name) {
        const moxProcSymbol* type = FindTypeSymbol(parser_.instance, name, Resolvers::Skip);
        if (type == nullptr || !type->type.is(TypeCode::AppDialog)) return nullptr;

        const std::string hiddenName = "_" + std::string{name};
        if (moxSymbol* known = FindProcSymbol(parser_.instance, hiddenName, Resolvers::Skip)) return known;
        moxVarSymbol* record = DeclareTypedVariable(parser_, {.name = hiddenName, .asType = type->type});
        if (record != nullptr) record->flags |= var_flag::kHiddenDialog;
        return record;
    }

    bool bindFirst(MemberNode& node, moxVarSymbol& symbol) {
        node.symbol = &symbol;
        node.record = nullptr;
        if (symbol.kind == SymbolKind::ExternalRoutine && !chooseSignature(node)) return false;
        checkSuffix(node);

        if (symbol.has(var_flag::kMe) && symbol.type == TypeCode::NoValue) {
            diagnostics_.report(Error::InvalidObjectReference);
            return false;
        }
        MarkSymbolUsed(parser_, symbol);
        noteStorage(symbol);

        if (node.record == nullptr && node.arguments != nullptr && symbol.type.isObject() && !symbol.type.isArray()) {
            MemberNode* defaultMember = NewMemberNode(parser_, {});
            defaultMember->arguments = std::exchange(node.arguments, nullptr);
            defaultMember->next = std::exchange(node.next, defaultMember);
        }
        const bool takesFields = symbol.type.is(TypeCode::AppDialog) && mode_.calls;
        if (!takesFields && !checkSubscripts(node)) return false;
        addDefaultMember(node);
        return true;
    }

    void noteStorage(moxVarSymbol& symbol) {
        if (symbol.kind == SymbolKind::Variable) {
            if (symbol.type.is(TypeCode::NewObject)) NoteReleaseEntry(parser_);
            if (!symbol.has(var_flag::kMe)) AssignSymbolStorage(parser_, symbol);
            value_.storageClass = StorageClassByte(symbol, &value_);
        } else if (symbol.kind == SymbolKind::Parameter) {
            if (symbol.type.isObject()) NoteReleaseEntry(parser_);
            AssignSymbolStorage(parser_, symbol);
            value_.storageClass = static_cast<uint8_t>(symbol.position);
            value_.flags.mayNeedLock = true;
        } else {
            return;
        }
        value_.lockClass = LockClass(symbol.type);
    }

    void checkSuffix(MemberNode& node) {
        if (node.suffixType == TypeCode::None) return;
        const TypeHandle type = node.record != nullptr ? node.record->resultType : node.symbol->type;
        if (node.suffixType == type.base() || (node.suffixType == TypeCode::String && type.isString())) return;

        switch (node.symbol->kind) {
            case SymbolKind::ExternalRoutine: diagnostics_.report(Error::InvalidReturnType, node.name); break;
            case SymbolKind::FunctionResult: diagnostics_.report(Error::FunctionTypeConflict, node.name); break;
            default: diagnostics_.report(Error::VariableTypeConflict, node.name); break;
        }
        node.suffixType = {};
    }

    // ---- Members ----

    bool bindMember(const MemberNode& owner, MemberNode& node) {
        // A further list of arguments, as in `a.b(1)(2)`, has no suffix, only this mark.
        if (node.suffixType.isFailure()) node.suffixType = {};

        const TypeHandle ownerType = ElementType(owner);
        if (!(ownerType.isObject() ? bindClassMember(ownerType, node) : bindField(owner, ownerType, node)))
            return false;
        if (node.lateBound) return true;
        if (!checkSubscripts(node)) return false;
        addDefaultMember(node);
        return true;
    }

    bool bindField(const MemberNode& owner, TypeHandle ownerType, MemberNode& node) {
        node.record = nullptr;
        node.symbol = LookupRecordField(parser_, ownerType, owner.name, node.name);
        if (node.symbol == nullptr) return false;
        const ProcChain* signatures = node.symbol->procChain();
        return signatures == nullptr || signatures->empty() || chooseSignature(node);
    }

    bool bindClassMember(TypeHandle objectType, MemberNode& node) {
        moxClassSymbol* owner = ClassByNumber(parser_.instance, objectType.number);
        if (owner == nullptr) {
            diagnostics_.report(Error::InvalidObjectReference);
            return false;
        }

        const OverloadChoice choice = SelectClassMethod(parser_, *owner, node, memberWish(node));
        node.lateBound = choice.record == nullptr && !Failed(choice.failure) && owner->has(MOX_CLASS_LATE_BOUND);
        if (node.lateBound) return true;
        if (choice.record == nullptr) {
            reportMissingMember(*owner, node, choice);
            return false;
        }

        if (choice.record->has(proc_flag::kObsolete) && choice.record != node.record) {
            if (node.name.empty()) {
                diagnostics_.report(Error::ObsoleteDefaultMember, owner->name());
            } else {
                diagnostics_.report(Error::ObsoleteMember, node.name, owner->name());
            }
        }
        choice.applyTo(node);
        return true;
    }

    void reportMissingMember(const moxClassSymbol& owner, const MemberNode& node, const OverloadChoice& choice) {
        if (Failed(choice.failure)) {
            choice.reportFailure(parser_);
        } else if (node.name.empty()) {
            diagnostics_.report(Error::NoDefaultMember, owner.name());
        } else if (value_.flags.operatorOperand) {
            diagnostics_.report(value_.flags.unaryOperand ? Error::UnsupportedOperandType
                                                          : Error::UnsupportedOperandTypes);
        } else {
            diagnostics_.report(Error::NotAMember, node.name, owner.name());
        }
    }

    CallWish memberWish(const MemberNode& node) const {
        if (!mode_.stores || node.next != nullptr) {
            return {.resultType = wantedResult(node), .invokeKinds = invoke_kind::kMethod | invoke_kind::kGet};
        }
        return {.invokeKinds = value_.flags.wantsObject ? invoke_kind::kPutByReference : invoke_kind::kPut,
                .storedType = storedType_};
    }

    // ---- Any element ----

    TypeHandle wantedResult(const MemberNode& node) const {
        return mode_.calls && node.next == nullptr ? TypeCode::NoValue : node.suffixType;
    }

    bool chooseSignature(MemberNode& node) {
        const OverloadChoice choice =
            BindNamedArguments(parser_, *node.symbol, node.arguments, {.resultType = wantedResult(node)});
        if (choice.record == nullptr) {
            choice.reportFailure(parser_);
            return false;
        }
        choice.applyTo(node);
        return true;
    }

    /// Only an array may have subscripts, and it must have them before a member.
    bool checkSubscripts(MemberNode& node) {
        if (node.record != nullptr) return true;
        if (!node.symbol->type.isArray()) {
            if (node.arguments != nullptr) diagnostics_.reportFirst(Error::UnknownArrayOrFunction, node.name);
            return node.arguments == nullptr;
        }
        if (IsEmptyParentheses(node.arguments)) node.arguments = nullptr;
        if (node.arguments != nullptr || node.next == nullptr) return true;
        diagnostics_.report(Error::ElementNotDefined);
        return false;
    }

    /// An object at the end of a chain stands for its default member, unless it is wanted as it is.
    void addDefaultMember(MemberNode& node) {
        if (node.next != nullptr || node.name.empty() || value_.flags.argument || value_.flags.wantsObject) return;
        // A call statement discards the object that a function gives, and a property write gives none.
        if (node.record != nullptr && (mode_.calls || IsPropertyWrite(*node.record))) return;
        const TypeHandle type = ElementType(node);
        if (type.isObject() && !type.isArray() && !ClassFlag0100(parser_, type)) node.next = NewMemberNode(parser_, {});
    }

    void finish(const MemberNode& last) {
        value_.type = ElementType(last);
        value_.flags.lateBound = last.lateBound;
        if (value_.flags.mayNeedLock && value_.lockClass != 0) {
            const TypeHandle firstType = value_.chain->symbol->type;
            if (firstType.is(TypeCode::Record)) value_.lockClass = LockClass(value_.type);
            if (mode_.stores && !firstType.isObject() && value_.lockClass == kLockForLoad)
                value_.lockClass = kLockForUse;
        }
        if (mode_.stores && value_.flags.wantsObject && last.record != nullptr && !last.lateBound &&
            last.record->invokeKind == invoke_kind::kGet) {
            diagnostics_.report(Error::SetUnsupported);
        }
    }

    moxParser& parser_;
    Diagnostics& diagnostics_;
    ParserValue& value_;
    AccessMode mode_;
    TypeHandle storedType_;
    moxSymbol* found_;
};

/// What the name of a reference that is a plain name denotes, or null.
moxSymbol* FindPlainName(moxParser& parser, const ParserValue& reference) {
    if (!reference.flags.reference || !IsPlainName(*reference.chain)) return nullptr;
    return FindValueName(parser, reference.chain->name);
}

/// Makes `reference` the value of `symbol` if that is a constant, and says whether it was.
bool FoldConstant(moxParser& parser, ParserValue& reference, moxSymbol* symbol) {
    if (symbol == nullptr || symbol->kind != SymbolKind::Constant) return false;
    reference = ValueFromSymbol(parser, static_cast<moxVarSymbol&>(*symbol));
    return true;
}

}  // namespace

bool ResolveNameValue(moxParser& parser, ParserValue& reference) {
    return FoldConstant(parser, reference, FindPlainName(parser, reference));
}

Error CompileMemberAccess(moxParser& parser, ParserValue& reference, AccessMode mode, TypeHandle expected) {
    return ReferenceBinder{parser, reference, mode, expected}.bind();
}

Error ResolveValueReference(moxParser& parser, ParserValue& reference) {
    moxSymbol* found = FindPlainName(parser, reference);
    if (FoldConstant(parser, reference, found)) return Error::None;
    // A name that was not found is looked up again, which gives a resolver that answered "not yet" a second chance.
    return ReferenceBinder{parser, reference, kReadAccess, {}, found}.bind();
}

bool ResolveTargetInPlace(moxParser& parser, ParserValue& target) {
    if (ResolveNameValue(parser, target)) return true;
    const moxSymbol* named = IsPlainName(*target.chain) ? FindProcSymbol(parser.instance, target.chain->name) : nullptr;
    const bool isResult = named != nullptr && named->kind == SymbolKind::FunctionResult;
    return !Failed(CompileMemberAccess(parser, target, isResult ? kStoreAccess : kReadAccess));
}

TypeHandle CallResultType(const ProcRecord& record) {
    return (IsPropertyWrite(record) ? PutValueType(record) : record.resultType).base();
}

}  // namespace kx::compiler
