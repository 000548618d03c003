// Turns a host's class and member entries into symbols and signature records.
// An entry is checked whole before anything of it is entered, so a refused one leaves no trace.
#include <kx/classes.h>

#include <array>
#include <span>
#include <vector>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"
#include "engine/core/symbols/routine_types.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

// The class number inside the placeholder type; resolveThisClass compares against it and puts the
// real number in its place.
constexpr uint16_t kThisClass = TypeHandle::fromBits(MOX_THIS_CLASS).number;
constexpr size_t kMaxLibraryNameLength = 255;
/// What the plain conventions mean in a class with MOX_CLASS_AUTOMATION.
constexpr std::array<uint16_t, 4> kAutomationConventions{8, 9, 11, 10};

std::string_view TextOrEmpty(const char* text) {
    return text ? text : "";
}

// Without a class there is no object table to take a slot from and no default member, so those
// entries are refused, as are property accessors and names with a leading underscore.
Error CheckGlobalProcedure(const HostMethodEntry& entry, std::string_view name) {
    if (entry.invokeKind != MOX_INVOKE_METHOD) return Error::GlobalProcedureInvokeKind;
    if (entry.routineKind == MOX_ROUTINE_TABLE_SLOT) return Error::GlobalProcedureRoutineKind;
    if (name.empty() || (entry.flags & MOX_MEMBER_DEFAULT)) return Error::GlobalProcedureUnnamed;
    return name.starts_with('_') ? Error::GlobalProcedureUnderscore : Error::None;
}

// Reached only for class members whose name starts with an underscore, so that prefix is reserved:
// a name that SpecialMemberCode does not know is an error and not an ordinary member.
Error CheckSpecialMember(const HostMethodEntry& entry, std::string_view name) {
    const std::optional<SpecialMember> special = SpecialMemberCode(name);
    if (!special) return Error::UnknownSpecialMember;
    if (entry.parameterCount != 0) return Error::SpecialMemberHasParameters;
    if (!convention::IsSpecial(entry.convention)) return Error::SpecialMemberConvention;
    switch (static_cast<RoutineKind>(entry.routineKind)) {
        case RoutineKind::AlternateTableSlot:
        case RoutineKind::AlternateAddress:
        case RoutineKind::Dispatch:
        case RoutineKind::Reserved: return Error::SpecialMemberRoutineKind;
        // There is no object yet whose table could be asked.
        case RoutineKind::TableSlot:
            return special == SpecialMember::New ? Error::SpecialMemberRoutineKind : Error::None;
        default: return Error::None;
    }
}

// A negative parameterCount needs no test of its own: with -1 parameters, no optionalCount of 0 or
// more can be at most -1. A null array passes only with a count of 0. The casts to unsigned types
// in registerOne and the subtraction in setTypes rely on these ranges.
bool CountsAreInRange(const HostMethodEntry& entry) {
    return entry.optionalCount >= 0 && entry.optionalCount <= entry.parameterCount &&
           (entry.parameterCount == 0 || entry.parameters) && entry.convention >= 0 &&
           entry.convention < convention::kCount;
}

/// The first parameter that the script passes decides whether they all have names.
Error CollectParameterNames(std::span<const HostParameterEntry> parameters, NameList& names) {
    names = NameList{NameList::Duplicates::ReuseAndReport};
    for (const HostParameterEntry& parameter : parameters) {
        // Hidden parameters may lack a name without affecting the others, since they are passed
        // over before the name is looked at.
        if (TypeHandle::fromBits(parameter.type).isHiddenParameter()) continue;
        const platform::CodePageName spelt{TextOrEmpty(parameter.name)};
        const std::string_view name = spelt;
        // An unnamed first visible parameter ends the search with an empty list, which means no
        // names at all. With "A" already collected, an unnamed second one is refused instead.
        if (name.empty()) return names.empty() ? Error::None : Error::PartlyNamedParameters;
        const NameListStatus status = names.add(name).status;
        if (status != NameListStatus::Ok) return ToError(static_cast<int>(status));
    }
    return Error::None;
}

// Does nothing for routine kinds other than Library and Script, which may leave `entry` null. It
// runs after the spec has its convention, because a script's replaces the one that conventionOf
// chose.
Error SetLibraryTarget(const HostMethodEntry& entry, ProcSpec& spec) {
    if (spec.routineKind != RoutineKind::Library && spec.routineKind != RoutineKind::Script) return Error::None;
    if (!entry.entry || !entry.entry->library) return Error::MissingDllEntry;
    spec.libraryName = entry.entry->library;
    spec.entryName = TextOrEmpty(entry.entry->entry);
    // A name of 255 bytes is still accepted; 256 is refused.
    if (spec.libraryName.size() > kMaxLibraryNameLength) return Error::DllNameTooLong;

    if (spec.routineKind == RoutineKind::Library) {
        spec.ordinal = entry.entry->ordinal;
    } else {
        // A script without an entry name is called by the member's own name: a member "Total" with
        // a null entry text gets the entry name "Total". The ordinal is not used for scripts.
        if (spec.entryName.empty()) spec.entryName = TextOrEmpty(entry.name);
        spec.convention = convention::kExternalScript;
    }
    return Error::None;
}

/// What a member's parameters may be before the counts below place the put's value and the result parameter.
constexpr RoutineShape kMember{.hasResultParameter = true};

/// Enters members into a class or, without one, global procedures into their table.
class MemberRegistrar {
public:
    // A null `owner` selects global procedures throughout the class: it changes the checks, the
    // flags, the hidden object and the table that is filled.
    MemberRegistrar(Instance& instance, moxClassSymbol* owner, bool permanent)
        : instance_(instance), class_(owner), permanent_(permanent) {}

    // Stops at the first entry that fails, and the ones before it stay registered: if the second
    // of three fails, the first remains, failingIndex becomes 1 and the third is not looked at. A
    // bad count or a null array is refused before failingIndex is written, so the caller's value
    // stands.
    Error registerAll(int16_t count, const HostMethodEntry* entries, int16_t* failingIndex) {
        if (count < 0 || (count > 0 && !entries)) return Error::InvalidProcedureCall;
        if (class_) class_->ReserveMembers(count);
        for (int16_t index = 0; index < count; ++index) {
            const Error error = ToError(ExportStatus([&] { return registerOne(entries[index]); }));
            if (!Failed(error)) continue;
            if (failingIndex) *failingIndex = index;
            return error;
        }
        return Error::None;
    }

private:
    // The order matters: checkEntry comes first because the casts below need its ranges, then
    // names, types and library target complete the spec, and only then is a symbol or record
    // entered.
    Error registerOne(const HostMethodEntry& entry) {
        const platform::CodePageName spelt{TextOrEmpty(entry.name)};
        const std::string_view name = spelt;
        if (const Error error = checkEntry(entry, name); Failed(error)) return error;

        ProcSpec spec{.convention = conventionOf(entry),
                      .flags = static_cast<uint16_t>(entry.flags | (class_ ? proc_flag::kClassMember : 0)),
                      .invokeKind = static_cast<uint16_t>(entry.invokeKind),
                      .routineKind = static_cast<RoutineKind>(entry.routineKind),
                      .routineAddress = entry.routine,
                      .routineNumber = static_cast<uint16_t>(entry.routineNumber),
                      .hiddenObject = class_ != nullptr,
                      .routineValue = entry.routineValue,
                      .ownerType = class_ ? class_->type : TypeHandle{}};
        const std::span parameters{entry.parameters, static_cast<size_t>(entry.parameterCount)};
        if (const Error error = CollectParameterNames(parameters, spec.parameterNames); Failed(error)) return error;
        if (const Error error = setTypes(entry, parameters, spec); Failed(error)) return error;
        if (const Error error = SetLibraryTarget(entry, spec); Failed(error)) return error;

        if (!class_) return addGlobalProcedure(name, std::move(spec));
        // A default member named "Value" is entered twice, under "Value" and under the empty name.
        // One without a name already lands under the empty name here, hence the test for a name
        // below. The spec is not moved, because the second call needs it again.
        addMember(name, spec);
        // A record of its own: a module refers to it without a name.
        if ((entry.flags & MOX_MEMBER_DEFAULT) && !name.empty()) addMember({}, spec);
        return Error::None;
    }

    // A complaint about the name or kind comes before one about the counts: BadParameterType is
    // returned only when the first check found nothing wrong.
    Error checkEntry(const HostMethodEntry& entry, std::string_view name) const {
        Error error = Error::None;
        if (!class_) {
            error = CheckGlobalProcedure(entry, name);
        } else if (name.starts_with('_')) {
            error = CheckSpecialMember(entry, name);
        }
        return Failed(error) || CountsAreInRange(entry) ? error : Error::BadParameterType;
    }

    // In an automation class a declared convention of 2 becomes 11 and 3 becomes 10, while 4 and
    // above stay as they are. Global procedures and other classes keep what the entry says.
    uint16_t conventionOf(const HostMethodEntry& entry) const {
        const auto declared = static_cast<uint16_t>(entry.convention);
        const bool mapped = class_ && class_->has(MOX_CLASS_AUTOMATION) && declared < kAutomationConventions.size();
        return mapped ? kAutomationConventions[declared] : declared;
    }

    /// Puts the class in the place of MOX_THIS_CLASS; false when there is none to put.
    bool resolveThisClass(TypeHandle& type) const {
        // Every type but the placeholder passes unchanged, so callers can run this on any type.
        if (!type.isObject() || type.number != kThisClass) return true;
        if (class_) type.number = class_->number();
        return class_ != nullptr;
    }

    // Fills in the argument types, the result type and the result parameter flag of `spec`.
    // Parameters are taken in order with one push for each, so types_.size() is the index of the
    // current one.
    Error setTypes(const HostMethodEntry& entry, std::span<const HostParameterEntry> parameters, ProcSpec& spec) {
        types_.clear();
        std::optional<TypeHandle> resultParameter;
        int putValues = 0;
        // With five parameters of which two are optional this is 3, so the parameters at 3 and 4
        // get kOptional. The count cannot exceed the number of parameters, as CountsAreInRange has
        // seen to that.
        const size_t firstOptional = parameters.size() - entry.optionalCount;
        for (const HostParameterEntry& parameter : parameters) {
            TypeHandle type = TypeHandle::fromBits(parameter.type);
            if (type.has(TypeHandle::kResultParameter) && resultParameter) return Error::SeveralResultParameters;
            if (!resolveThisClass(type)) return Error::GlobalProcedureThisType;
            // Where the put's value may be, the counts below say.
            const TypeHandle checked = type.without(TypeHandle::kPutValue);
            const bool fits = type.has(TypeHandle::kPutValue) ? FitsPutValue(checked)
                                                              : FitsRoutineParameter(checked, types_.size(), kMember);
            if (!fits || !NamesItsType(instance_, checked)) {
                return Error::InvalidType;
            }
            // The placeholder class is already resolved here, so the type can later serve as the
            // result type without another call to resolveThisClass.
            if (type.has(TypeHandle::kResultParameter)) resultParameter = type.without(TypeHandle::kResultParameter);
            putValues += type.has(TypeHandle::kPutValue);
            types_.push_back(types_.size() >= firstOptional ? type.with(TypeHandle::kOptional) : type);
        }
        // The spec sees types_ through a view, so its record has to be built before the next entry
        // clears the vector.
        spec.argumentTypes = types_;

        const bool isPut = entry.invokeKind == MOX_INVOKE_PUT || entry.invokeKind == MOX_INVOKE_PUTREF;
        // A put or putref takes exactly one parameter marked as the value; any other kind of call
        // takes none.
        if (isPut && putValues != 1) return Error::PutNeedsOneValue;
        if (!isPut && putValues != 0) return Error::ValueOutsidePut;

        spec.resultType = TypeHandle::fromBits(entry.resultType);
        if (!resultParameter) {
            if (!resolveThisClass(spec.resultType)) return Error::GlobalProcedureThisType;
            return fitsResult(spec.resultType) ? Error::None : Error::InvalidType;
        }
        // With a result parameter the routine's own return value must be an Integer or a Long, and
        // the script sees the parameter's type instead. A routine declared as Long with a String
        // result parameter is thus recorded with the result String and kHasResultParameter.
        if (spec.resultType != TypeCode::Integer && spec.resultType != TypeCode::Long) {
            return Error::BadResultWithResultParameter;
        }
        spec.resultType = *resultParameter;
        spec.flags |= proc_flag::kHasResultParameter;
        return fitsResult(spec.resultType) ? Error::None : Error::InvalidType;
    }

    bool fitsResult(TypeHandle type) const { return FitsRoutineResult(type) && NamesItsType(instance_, type); }

    // The record is built before the member is looked up or created, so an exception while
    // building it leaves no member without a signature. A name the class already has gains another
    // overload.
    void addMember(std::string_view name, const ProcSpec& spec) {
        auto record = BuildProcRecord(instance_, spec);
        moxSymbol* method = class_->FindOwnMember(name);
        if (!method) method = &class_->AddMember(std::make_unique<moxMethodSymbol>(instance_, permanent_, name));
        method->procChain()->add(std::move(record));
    }

    Error addGlobalProcedure(std::string_view name, ProcSpec spec) {
        moxSymbolTable& table = instance_.names.proceduresFor(permanent_);
        auto record = BuildProcRecord(instance_, std::move(spec));
        // A name already declared as something without signatures cannot become a procedure: the
        // new record is dropped and the table stays as it was. Otherwise the record joins the
        // existing overloads.
        if (moxSymbol* existing = FindDeclared(table, name)) {
            if (!existing->procChain()) return Error::InvalidRedefinition;
            existing->procChain()->add(std::move(record));
        } else {
            auto procedure = std::make_unique<moxExternProcSymbol>(instance_, permanent_, name);
            // The signature goes in before the symbol does, so the table does not receive a
            // procedure with an empty chain.
            procedure->signatures().add(std::move(record));
            table.insert(std::move(procedure));
        }
        return Error::None;
    }

    Instance& instance_;
    // Null while global procedures are registered.
    moxClassSymbol* class_;
    bool permanent_;
    // The argument types of the entry in hand, kept as a member so that its storage is reused from
    // entry to entry.
    std::vector<TypeHandle> types_;
};

// Leaves `base` untouched when the count is 0 or less, so the caller has to set it to null first.
// A count of 1 with a null handle is an error, not a class without a base. The base must be
// permanent whatever the new class is.
Error FindBaseClass(const Instance& instance, int16_t count, const MOXTYPE* handle, moxClassSymbol*& base) {
    if (count > 1) return Error::SeveralBaseClasses;
    if (count <= 0) return Error::None;
    base = handle ? ClassOfType(instance, TypeHandle::fromBits(*handle)) : nullptr;
    if (!base) return Error::BaseNotAClass;
    if (base->has(MOX_CLASS_FINAL)) return Error::BaseClassIsFinal;
    return base->isPermanent() ? Error::None : Error::BaseClassIsLocal;
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXTYPE kx::host::entries::MOXREGISTERCLASS(HMOX handle, const char* name, int32_t version, intptr_t applicationValue,
                                            int16_t baseCount, const MOXTYPE* baseType, int16_t memberCount,
                                            const HostMethodEntry* members, MOXMEMBERPROC memberCallback,
                                            MOXLOADCHECKPROC loadCheck, uint16_t flags, int16_t* failingIndex,
                                            MOXSTATUS* memberStatus) {
    // Cleared before any check, so a call that fails over the class itself leaves 0 here and
    // reports through the returned type.
    if (memberStatus) *memberStatus = 0;
    return ExportTypeOnInstance(handle, [&](Instance& instance) {
        if (!name || !*name) return FailureType(Error::InvalidProcedureCall);
        // BeginRegistration stands on the left so that it runs on every call; behind the flag test
        // it would be skipped for classes that ask to be permanent.
        const bool permanent = BeginRegistration(instance) || (flags & MOX_CLASS_PERMANENT);
        const platform::CodePageName spelt{name};
        if (FindTypeSymbol(instance, spelt, Resolvers::Skip)) return FailureType(Error::TypeRedefined);
        moxClassSymbol* base = nullptr;
        if (const Error error = FindBaseClass(instance, baseCount, baseType, base); Failed(error)) {
            return FailureType(error);
        }

        // All refusals of the class come before this insertion. The members come after it, since
        // their specs need the symbol's type and number.
        moxClassSymbol& symbol =
            instance.names.typesFor(permanent).insert(std::make_unique<moxClassSymbol>(instance, permanent, spelt));
        // Set before the members are registered, because conventionOf asks the class for
        // MOX_CLASS_AUTOMATION. The permanent bit is added even if the caller did not pass it but
        // BeginRegistration made the class permanent.
        symbol.registrationFlags = flags | (permanent ? MOX_CLASS_PERMANENT : 0);
        symbol.version = version;
        symbol.applicationValue = applicationValue;
        symbol.memberCallback = memberCallback;
        symbol.loadCheck = loadCheck;
        symbol.base = base;

        // A failing member does not undo the class: its type is still returned, and the error
        // shows only in memberStatus and failingIndex.
        const Error error =
            MemberRegistrar{instance, &symbol, permanent}.registerAll(memberCount, members, failingIndex);
        if (memberStatus) *memberStatus = ToStatus(error);
        return symbol.type;
    });
}

MOXSTATUS kx::host::entries::MOXREGISTERMETHOD(HMOX handle, MOXTYPE type, int16_t count, const HostMethodEntry* members,
                                               int16_t* failingIndex) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        bool permanent = BeginRegistration(instance);
        moxClassSymbol* symbol = nullptr;
        if (type != MOX_GLOBAL_PROCEDURES) {
            symbol = ClassOfType(instance, TypeHandle::fromBits(type));
            if (!symbol) return Error::NonClassType;
            // Members follow the permanence of their class, whatever BeginRegistration answered;
            // that answer counts for global procedures alone, where `symbol` stays null.
            permanent = symbol->isPermanent();
        }
        return MemberRegistrar{instance, symbol, permanent}.registerAll(count, members, failingIndex);
    });
}
