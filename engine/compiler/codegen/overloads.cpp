// Choosing among the signatures of a procedure or member.
#include "engine/compiler/codegen/overloads.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/operators.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {
namespace {

// The most that one argument can add. The bonuses below are in the thousands, so the fit of single
// arguments decides mainly between signatures that are otherwise equal.
constexpr int kExactMatch = 100;
constexpr int kResultMatches = 12000;
// Given only when the call names no wanted type, and never together with kResultMatches.
constexpr int kHasSomeResult = 10000;
constexpr int kPreferredBonus = 7000;
constexpr int kArgumentsFit = 5000;
// Smaller than kArgumentsFit, so an obsolete signature that fits still keeps 1000 points of that
// bonus and can be chosen if nothing better exists.
constexpr int kObsoletePenalty = -4000;
constexpr int kCompareModeMatches = 2000;
// Just enough to place a signature for the other compare mode behind an equal one that is bound to
// no mode.
constexpr int kCompareModeDiffers = -1;

// The size of the fixed arrays in which named arguments are sorted. A call with more arguments is
// refused there.
constexpr size_t kMaxArrangedArguments = 32;
// The kinds that count as reading a member, used when its result is only a step towards another
// member.
constexpr uint16_t kReadKinds = invoke_kind::kMethod | invoke_kind::kGet;

// Rows are arguments, columns parameters.
constexpr int kConversionScores[8][8] = {
    {100, 80, 50, 60, 70, 90, 0, 0},  // Integer
    {40, 100, 50, 70, 70, 90, 0, 0},  // Long
    {30, 40, 100, 80, 50, 90, 0, 0},  // Single
    {30, 40, 50, 100, 50, 90, 0, 0},  // Double
    {30, 40, 50, 60, 100, 90, 0, 0},  // Currency
    {5, 5, 5, 5, 5, 100, 20, 20},     // Variant, Date and Null
    {0, 0, 0, 0, 0, 90, 100, 90},     // String
    {0, 0, 0, 0, 0, 90, 90, 100},     // fixed-length String
};

/// The row or the column of a type in kConversionScores; -1 for a type that is in none.
constexpr int TypeScoreClass(TypeHandle type) {
    // Date and Null are scored like Variant. Objects and other types outside the table get -1,
    // which ScoreArgument turns into 0 points.
    switch (type.code()) {
        case TypeCode::Integer: return 0;
        case TypeCode::Long: return 1;
        case TypeCode::Single: return 2;
        case TypeCode::Double: return 3;
        case TypeCode::Currency: return 4;
        case TypeCode::Variant:
        case TypeCode::Date:
        case TypeCode::Null: return 5;
        case TypeCode::String: return 6;
        case TypeCode::FixedString: return 7;
        default: return -1;
    }
}

int ScoreArgument(moxParser& parser, TypeHandle argument, TypeHandle parameter) {
    // A score of 0 does not rule a signature out. It only loses points, since ScoreCall judges the
    // fit by the number of arguments and by which parameters are optional.
    if (argument == kMissingArgumentType) return parameter.isOptional() ? kExactMatch : 0;
    // Arrays are never converted: both sides must be arrays of the same base type.
    if (argument.isArray() || parameter.isArray()) {
        return argument.isArray() && parameter.isArray() && argument.base() == parameter.base() ? kExactMatch : 0;
    }
    // The closer the classes, the better: an argument whose class is two steps away from the
    // parameter's scores 98.
    if (argument.isObject() && parameter.isObject()) {
        int steps = 0;
        return ClassDerivesFrom(parser.instance, argument.number, parameter.number, &steps) ? kExactMatch - steps : 0;
    }
    const int row = TypeScoreClass(argument);
    const int column = TypeScoreClass(parameter);
    // An Integer argument for a Double parameter is row 0, column 3 and scores 60. An object
    // against a plain type has no row or no column and scores 0.
    return row >= 0 && column >= 0 ? kConversionScores[row][column] : 0;
}

/// What a signature scores before its parameters are looked at.
int ScoreRecord(const moxParser& parser, const ProcRecord& record, TypeHandle wantedResult) {
    int score = 0;
    if (record.has(proc_flag::kObsolete)) score += kObsoletePenalty;
    if (record.has(proc_flag::kPreferred)) score += kPreferredBonus;

    // Without an exact match, a signature gets points for its result only if the call wants no
    // particular type.
    if (record.resultType.base() == wantedResult) {
        score += kResultMatches;
    } else if (wantedResult == TypeCode::None && !record.resultType.is(TypeCode::NoValue)) {
        score += kHasSomeResult;
    }

    if (record.has(proc_flag::kCompareBinary | proc_flag::kCompareText)) {
        // An unspecified Option Compare counts as binary, as it does for the operators.
        const bool comparesText = parser.options.compare == OptionCompare::Text;
        const bool matches = record.has(comparesText ? proc_flag::kCompareText : proc_flag::kCompareBinary);
        score += matches ? kCompareModeMatches : kCompareModeDiffers;
    }
    return score;
}

OverloadChoice ScoreCall(moxParser& parser, ProcRecord& record, ListNode* arguments, const CallWish& wish) {
    OverloadChoice call{
        .record = &record, .arguments = arguments, .score = ScoreRecord(parser, record, wish.resultType)};

    // The arguments run from the last to the first, so the parameters are walked that way too.
    const auto& parameters = record.argumentTypes;
    // Hidden parameters have no argument in the list, so only the visible ones are counted.
    auto position =
        std::count_if(parameters.begin(), parameters.end(), [](TypeHandle type) { return !type.isHiddenParameter(); });
    int count = ListLength(arguments);
    // Has to be settled before the loop below, which drops surplus arguments and lowers `count` to
    // the number of parameters.
    call.fits = count <= position || TakesExtraArguments(record);
    // The surplus arguments are the last ones and so stand at the head of the list. They add
    // nothing to the score.
    for (; count > position; --count) arguments = arguments->next;

    for (auto parameter = parameters.rbegin(); parameter != parameters.rend(); ++parameter) {
        // The assigned value is not in the argument list. Its type comes from the wish, and it is
        // scored before hidden parameters are skipped.
        if (parameter->has(TypeHandle::kPutValue)) call.score += ScoreArgument(parser, wish.storedType, *parameter);
        if (parameter->isHiddenParameter()) continue;
        // Parameters behind the last argument must be optional. With three parameters and two
        // arguments, the third is compared as 3 > 2 and takes none; the second and the first then
        // take the two list nodes in turn.
        if (position-- > count) {
            call.fits = call.fits && parameter->isOptional();
        } else {
            call.score += ScoreArgument(parser, DeclaredTypeOf(arguments->value->value), *parameter);
            arguments = arguments->next;
        }
    }
    // A signature that does not fit is returned all the same, with its record set, so callers have
    // to look at `fits`.
    if (call.fits) call.score += kArgumentsFit;
    return call;
}

// Leaves the record null, which is how a failure differs from a scored signature.
OverloadChoice Failure(Error failure, std::string_view parameter = {}) {
    return {.failure = failure, .failedParameter = parameter};
}

bool HasNamedBeforeUnnamed(const ListNode* arguments) {
    // The list runs backwards, so an unnamed node followed by a named one means that the name came
    // first in the source. `f(x:=1, 2)` is stored as 2, then x.
    for (; arguments != nullptr && arguments->next != nullptr; arguments = arguments->next) {
        if (arguments->value->name.empty() && !arguments->next->value->name.empty()) return true;
    }
    return false;
}

/// Gives the arguments by position, or the failure.
OverloadChoice ArrangeNamedArguments(moxParser& parser, const ProcRecord& record, const ListNode* arguments) {
    const NameList& names = record.parameterNames;
    if (names.empty()) return Failure(Error::NoNamedParameters);

    std::array<const ExpressionNode*, kMaxArrangedArguments> inSourceOrder{};
    const auto count = static_cast<size_t>(ListLength(arguments));
    if (count > kMaxArrangedArguments) return Failure(Error::TooManyParameters);
    // Turns the backward list round: of three arguments the head goes to index 2 and the tail to
    // index 0.
    for (size_t i = count; i-- > 0; arguments = arguments->next) inSourceOrder[i] = arguments->value;

    std::array<const ExpressionNode*, kMaxArrangedArguments> placed{};
    for (size_t i = 0; i < count; ++i) {
        const ExpressionNode& argument = *inSourceOrder[i];
        // An omitted argument leaves its place empty. The loop over the parameters then fills it
        // or refuses it.
        if (argument.value.type == kMissingArgumentType) continue;
        // An unnamed argument keeps its own index, while a named one goes where the signature has
        // that name.
        const std::optional<size_t> position =
            argument.name.empty() ? std::optional<size_t>{i} : std::optional<size_t>{names.find(argument.name)};
        if (!position) return Failure(Error::NoSuchParameter, argument.name);
        // Only a name can lead here, since the index of an unnamed argument is below `count`.
        if (*position >= placed.size()) return Failure(Error::TooManyParameters);
        // In `f(1, a:=2)` with `a` as the first parameter, both arguments want place 0. Unnamed
        // arguments come first and have distinct places, so the one refused here is a named one.
        if (placed[*position] != nullptr) return Failure(Error::ParameterGivenTwice, argument.name);
        placed[*position] = &argument;
    }

    OverloadChoice arranged;
    size_t position = 0;
    // `position` counts visible parameters only and indexes both `placed` and the names, so it
    // must not advance for a hidden one.
    for (const TypeHandle parameter : record.argumentTypes) {
        if (parameter.isHiddenParameter()) continue;
        const ExpressionNode* given = position < placed.size() ? placed[position] : nullptr;
        if (given == nullptr && !parameter.isOptional())
            return Failure(Error::ParameterNotOptional, names.at(position));
        // A copy without the name, since the reference may be resolved again and other signatures still need it.
        ExpressionNode* argument = given != nullptr ? parser.nodes.make(*given) : MakeMissingArgument(parser);
        argument->name = {};
        // Adding each argument in front gives the backward order that ScoreCall walks.
        arranged.arguments = MakeListNode(parser, argument, arranged.arguments);
        ++position;
    }
    return arranged;
}

/// Keeps the earlier of two equal choices, and a failure only as long as nothing is chosen.
void KeepBetter(OverloadChoice& best, const OverloadChoice& candidate) {
    // While nothing is chosen a later failure replaces an earlier one, so the last signature tried
    // gives the reason.
    const bool explainsFailure = best.record == nullptr && Failed(candidate.failure);
    if (explainsFailure || (candidate.record != nullptr && candidate.score > best.score)) best = candidate;
}

/// Looks for a way to `node` through a member that yields an object, whose default member then takes the assigned
/// value or the arguments.
std::optional<OverloadChoice> SelectObjectValuedMember(moxParser& parser, moxClassSymbol& owner, MemberNode& node,
                                                       const CallWish& wish) {
    const bool named = !node.name.empty();
    const bool hasArguments = node.arguments != nullptr;
    // Decides whether the member itself may take the arguments: either it is named and ends the
    // reference, or the call is a write with arguments.
    const bool keepsArguments =
        (node.next == nullptr && named) || (wish.invokeKinds == invoke_kind::kPut && hasArguments);

    OverloadChoice best;
    const auto consider = [&](moxMethodSymbol& member, ListNode* arguments) {
        // Only the reading kinds are asked for. The wanted result and the stored type belong to
        // the default member, so they play no part here.
        const OverloadChoice read = BindNamedArguments(parser, member, arguments, {.invokeKinds = kReadKinds});
        if (!read.fits || read.score <= best.score) return false;
        best = read;
        return true;
    };

    // True while the best candidate is one that is read without arguments, which then go to its
    // default member.
    bool movesArguments = false;
    // Goes from the class to its bases. Only a higher score replaces the best, so on a tie the
    // nearer class wins, and within one class the member that keeps its arguments.
    for (moxClassSymbol* current = &owner; current != nullptr; current = current->base) {
        moxMethodSymbol* member = current->FindOwnMember(node.name);
        if (member == nullptr) continue;
        if (keepsArguments && consider(*member, node.arguments)) movesArguments = false;
        if (named && hasArguments && consider(*member, nullptr)) movesArguments = true;
    }
    // Only an object has a default member to pass things on to. The caller keeps its own result
    // otherwise.
    if (best.record == nullptr || !best.record->resultType.isObject()) return std::nullopt;

    // The default member is an element with an empty name, linked in behind the node. `Items(3)`
    // becomes `Items` followed by a nameless element with the argument 3, and the rest of the
    // reference comes after that. The node's link changes here already, before the caller applies
    // the choice.
    if (!ClassFlag0100(parser, best.record->resultType)) {
        MemberNode* defaultMember = NewMemberNode(parser, {});
        defaultMember->arguments = movesArguments ? node.arguments : nullptr;
        defaultMember->next = node.next;
        node.next = defaultMember;
    } else if (movesArguments) {
        best.arguments = node.arguments;  // Left for the count check to refuse.
    }
    return best;
}

// Whether a parameter is optional is ignored, but its type and place must agree, and so must the
// acceptance of extra arguments.
bool HaveSameVisibleParameters(const ProcRecord& first, const ProcRecord& second) {
    const auto visible = [](const ProcRecord& record) {
        std::vector<TypeHandle> types;
        for (const TypeHandle type : record.argumentTypes) {
            if (!type.isHiddenParameter()) types.push_back(type.without(TypeHandle::kOptional));
        }
        return types;
    };
    return visible(first) == visible(second) && TakesExtraArguments(first) == TakesExtraArguments(second);
}

}  // namespace

// The arguments are replaced too, because named ones have been put in the order of the chosen
// signature.
void OverloadChoice::applyTo(MemberNode& node) const {
    node.symbol = symbol;
    node.record = record;
    node.arguments = arguments;
}

void OverloadChoice::reportFailure(moxParser& parser) const {
    // A signature that simply did not fit has no failure of its own and gets the general error.
    parser.diagnostics.reportFirst(Failed(failure) ? failure : Error::InvalidProcedureCall, failedParameter);
}

OverloadChoice BindNamedArguments(moxParser& parser, moxSymbol& procedure, ListNode* arguments, const CallWish& wish) {
    // `f()` and `f` are matched alike. It also removes the node without a value, which the code
    // below would dereference.
    if (IsEmptyParentheses(arguments)) arguments = nullptr;
    // The head of the list is the last argument. Names may only follow unnamed arguments, so if
    // there are any names, the last argument has one.
    const bool hasNames = arguments != nullptr && !arguments->value->name.empty();
    const bool misordered = HasNamedBeforeUnnamed(arguments);

    OverloadChoice best;
    for (ProcRecord& record : *procedure.procChain()) {
        if (wish.invokeKinds != 0 && (record.invokeKind & wish.invokeKinds) == 0) continue;
        // Checked inside the loop, so the error arises only if there is a signature of the wanted
        // kind.
        if (misordered) return Failure(Error::NamedBeforeUnnamed);

        // Arranged anew for each signature, since the same name may stand at different places.
        const OverloadChoice arranged =
            hasNames ? ArrangeNamedArguments(parser, record, arguments) : OverloadChoice{.arguments = arguments};
        KeepBetter(best, Failed(arranged.failure) ? arranged : ScoreCall(parser, record, arranged.arguments, wish));
    }
    // Set even if no signature was chosen, so a symbol alone does not mean success; the record
    // does.
    best.symbol = &procedure;
    return best;
}

OverloadChoice SelectClassMethod(moxParser& parser, moxClassSymbol& owner, MemberNode& node, const CallWish& wish) {
    OverloadChoice best;
    // All levels compete. An inherited signature wins with a higher score, and on a tie the one
    // nearer to `owner` stays.
    for (moxClassSymbol* current = &owner; current != nullptr; current = current->base) {
        if (moxSymbol* member = current->FindMember(node.name)) {
            KeepBetter(best, BindNamedArguments(parser, *member, node.arguments, wish));
        }
    }
    // The way through an object is tried only if no direct signature fits. If that fails too, the
    // first result is returned with its failure.
    return best.fits ? best : SelectObjectValuedMember(parser, owner, node, wish).value_or(best);
}

bool HasMember(moxParser& parser, TypeHandle objectType, std::string_view name) {
    // If there is no class of that number, the loop ends at once and the answer is false.
    moxClassSymbol* current = ClassByNumber(parser.instance, objectType.number);
    while (current != nullptr && current->FindMember(name) == nullptr) current = current->base;
    return current != nullptr;
}

ProcRecord* FindExactSignature(moxParser& parser, TypeHandle objectType, const MemberNode& node) {
    // The node must already be bound to the signature that reads it, as that is what the writing
    // one is compared with.
    const ProcRecord& read = *node.record;
    for (auto* current = ClassByNumber(parser.instance, objectType.number); current != nullptr;
         current = current->base) {
        moxSymbol* member = current->FindMember(node.name);
        if (member == nullptr) continue;
        for (ProcRecord& write : *member->procChain()) {
            // The kind must be exactly kPut, so a signature that assigns by reference is not
            // taken. The stored type has to equal the type that reading gives.
            if (write.invokeKind == invoke_kind::kPut && PutValueType(write).base() == read.resultType.base() &&
                write.has(proc_flag::kHiddenObject) == read.has(proc_flag::kHiddenObject) &&
                HaveSameVisibleParameters(read, write)) {
                return &write;
            }
        }
    }
    return nullptr;
}

moxTypeSymbol* LookupRecordField(moxParser& parser, TypeHandle type, std::string_view ownerName,
                                 std::string_view name) {
    moxProcSymbol* owner = NamedType(parser, type);
    // Both failures are reported here, so a caller that gets null has no error left to report.
    if (owner == nullptr) {
        parser.diagnostics.report(Error::NotARecord, ownerName);
        return nullptr;
    }
    moxSymbol* member = owner->FindMember(name);
    if (member == nullptr) parser.diagnostics.report(Error::NotAField, name);
    return static_cast<moxTypeSymbol*>(member);
}

bool IsPropertyWrite(const ProcRecord& record) {
    return (record.invokeKind & (invoke_kind::kPut | invoke_kind::kPutByReference)) != 0;
}

TypeHandle PutValueType(const ProcRecord& record) {
    // Searched from the end, so the last marked parameter counts. The mark is removed to leave the
    // plain type, and a signature without one gives an empty handle.
    const auto value = std::find_if(record.argumentTypes.rbegin(), record.argumentTypes.rend(),
                                    [](TypeHandle type) { return type.has(TypeHandle::kPutValue); });
    return value != record.argumentTypes.rend() ? value->without(TypeHandle::kPutValue) : TypeHandle{};
}

bool TakesExtraArguments(const ProcRecord& record) {
    constexpr uint16_t kFirstVariadicConvention = 4;
    constexpr uint16_t kLastVariadicConvention = 7;
    // Both ends belong to the range: conventions 4 to 7 take extra arguments, 3 and 8 do not.
    return record.convention >= kFirstVariadicConvention && record.convention <= kLastVariadicConvention;
}

}  // namespace kx::compiler
