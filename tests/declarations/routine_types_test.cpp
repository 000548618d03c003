// Every type word, with a number of none, of a type the host registered and of none, in each place of a routine's
// signature and on each way of registering one: registration takes exactly what the table of types gives a place,
// and for each word it takes a script calls the routine, which is given, or gives, the value in that word's C form.
#include <gmock/gmock.h>
#include <kx/classes.h>
#include <kx/host.h>
#include <kx/registration.h>
#include <kx/window.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

constexpr int kInvalidType = 63250;
/// What a member table answers for a result parameter of a routine that returns no status.
constexpr int kNoStatusForResult = 62982;
/// What a member table answers for the put's value in a member that is no put.
constexpr int kValueOutsidePut = 63045;
constexpr MOXTYPE kNone = MOX_TYPE_NO_VALUE, kLong = MOX_TYPE_LONG;
/// The code of the object that the engine passes to a member itself; no host gives it.
constexpr MOXTYPE kAny = 11;

int Code(MOXSTATUS status) {
    return static_cast<uint16_t>(status);
}

int FailureOf(MOXTYPE type) {
    return MOX_TYPE_CODE(type) == MOX_TYPE_FAILURE ? MOX_TYPE_NUMBER(type) : 0;
}

/// Every routine of the host, the life cycle of a data type included, which takes every module that uses it.
int16_t Zero() {
    return 0;
}

/// The object that every class of these tests makes.
struct Sheet {
} theSheet;

/// How a C routine takes or gives one value: what the table of types in the header says for each type word.
enum class CKind { None, Int16, Int32, Float, Double, Int64, Text, Descriptor, Variant, Address };

struct Seen {
    int calls = 0;
    std::array<uint8_t, 16> bytes{};  ///< The value, or the first bytes of what an address points to.
    std::string text;                 ///< The text of a String, or of the descriptor that an address points to.
    const void* address = nullptr;
    int32_t assigned = -1;  ///< What a data type's assignment was given as its source.
} seen;
bool readsDescriptor = false;  // whether an address that a routine is given is that of a StringDescr
size_t readsBytes = 0;         // how many bytes there are at an address that a routine is given

void KeepText(const char* text) {
    seen.text = text != nullptr ? text : "";
}
template <typename T>
void Keep(T value) {
    ++seen.calls;
    if constexpr (std::is_same_v<T, const char*>) {
        KeepText(value);
    } else if constexpr (std::is_same_v<T, const void*>) {
        seen.address = value;
        if (value != nullptr) std::memcpy(seen.bytes.data(), value, readsBytes);
        if (value != nullptr && readsDescriptor) KeepText(MOXDESCRTEXT(static_cast<const StringDescr*>(value)));
    } else {
        std::memcpy(seen.bytes.data(), &value, sizeof value);
        if constexpr (std::is_same_v<T, MOX_TAGVARIANT>) {
            if (value.type == MOX_VT_STRING) KeepText(value.value.string);
        }
    }
}

/// What a routine gives: 7 in the type's own form, "ab", or the one object.
template <typename T>
T Sample() {
    if constexpr (std::is_same_v<T, StringDescr>) {
        HMOXTHREAD thread = nullptr;
        MOXGETCURRENTTHREAD(&thread);
        return MOXCREATESZDESCR(thread, "ab");
    } else if constexpr (std::is_same_v<T, MOX_TAGVARIANT>) {
        MOX_TAGVARIANT variant{};
        variant.type = MOX_VT_INTEGER;
        variant.value.integer = 7;
        return variant;
    } else if constexpr (std::is_same_v<T, void*>) {
        return &theSheet;
    } else if constexpr (std::is_pointer_v<T>) {
        return nullptr;  // what no routine gives
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return 70000;  // a Currency of 7
    } else {
        return T{7};
    }
}

template <typename T>
void Through(T* result) {
    if constexpr (std::is_same_v<T, StringDescr>) {
        HMOXTHREAD thread = nullptr;
        MOXGETCURRENTTHREAD(&thread);
        MOXSETSTRINGDESCR(thread, result, "ab", 2);
    } else if constexpr (std::is_same_v<T, MOX_TAGVARIANT>) {
        MOXVARIANTCLEAR(result);
        const T value = Sample<T>();
        std::memcpy(result, &value, sizeof value);
    } else {
        const T value = Sample<T>();
        std::memcpy(result, &value, sizeof value);
    }
}

/// The routine that takes, gives or returns through a parameter a value of one C type, after what comes first: nothing
/// for a procedure, the object for a class's member, the value for a data type's method.
template <typename Lead, typename T>
struct Probe {
    static void take(Lead, T value) { Keep(value); }
    static T give(Lead) { return ++seen.calls, Sample<T>(); }
    static int32_t through(Lead, T* result) { return ++seen.calls, Through(result), 0; }
};
template <typename T>
struct Probe<void, T> {
    static void take(T value) { Keep(value); }
    static T give() { return ++seen.calls, Sample<T>(); }
    static int32_t through(T* result) { return ++seen.calls, Through(result), 0; }
};
void Nothing() {
    ++seen.calls;
}
template <typename Lead>
void NothingAfter(Lead) {
    ++seen.calls;
}

/// The data type's assignment is given the source as the address of its 32-bit value.
int16_t Assign(_TAGMOX_HADT*, const _TAGMOX_HADT* source) {
    std::memcpy(&seen.assigned, source, sizeof seen.assigned);
    return 0;
}
/// Every value of a data type starts as 7.
int16_t Life(int16_t, _TAGMOX_HADT* value, int32_t) {
    if (value != nullptr && *value == 0) *value = 7;
    return 0;
}
void* NewSheet(MOX_HCONTEXT) {
    return &theSheet;
}

/// The ways to register a routine: a procedure by address or from a library, a global or a class's member by a method
/// table, a member in the table that registers its class, a data type's method.
enum class Way { Procedure, LibraryProcedure, GlobalMethod, ClassMember, ClassTable, DataTypeMethod };
/// Where the type stands: the result, a parameter, the parameter that takes the result, or a put's value.
enum class Place { Result, Parameter, ResultParameter, PutValue };

constexpr const char* kWayNames[] = {"MOXREGISTERDLLPROCEX by address", "MOXREGISTERDLLPROC", "MOXREGISTERMETHOD",
                                     "MOXREGISTERMETHOD of a class",    "MOXREGISTERCLASS",   "MOXREGISTERADT"};
constexpr const char* kPlaceNames[] = {"result", "parameter", "result parameter", "put's value"};

/// The routine registered last, which the library gives for each ordinal from kFirstOrdinal on.
MOXPROC currentRoutine = reinterpret_cast<MOXPROC>(Zero);

/// The places that a way of registering has: a procedure has no result parameter, and only a class's member has a
/// put's value.
std::vector<Place> PlacesOf(Way way) {
    const bool isProcedure = way == Way::Procedure || way == Way::LibraryProcedure || way == Way::DataTypeMethod;
    const bool isMember = way == Way::ClassMember || way == Way::ClassTable;
    std::vector<Place> places{Place::Result, Place::Parameter};
    if (!isProcedure) places.push_back(Place::ResultParameter);
    if (isMember) places.push_back(Place::PutValue);
    return places;
}

class RoutineTypes : public EngineTest {
protected:
    RoutineTypes() {
        MOXSETDLLFUNCS(
            instance(), [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; },
            [](HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
                if (!MOX_IS_ORDINAL(entry)) {
                    if (std::string_view{entry} == "life") return reinterpret_cast<MOXPROC>(Life);
                    return std::string_view{entry} == "assign" ? reinterpret_cast<MOXPROC>(Assign)
                                                               : reinterpret_cast<MOXPROC>(Zero);
                }
                return reinterpret_cast<uintptr_t>(entry) >= kFirstOrdinal ? currentRoutine
                                                                           : reinterpret_cast<MOXPROC>(Zero);
            },
            [](HMOXLIBRARY, MOX_HCONTEXT) {});
        EXPECT_EQ(MOXREGISTERVAR(instance(), "Dates", MOX_TYPE_DATE | MOX_TYPE_DYNAMIC_ARRAY, MOX_SCOPE_MODULE), 0);
        const MOX_TYPEFIELD field{"n", kLong, 0};
        named_["Rec"] = MOXREGISTERTYPEEX(instance(), "Rec", 1, &field, 4, 0, MOX_RECORD_SIZE);
        named_["Sheet"] = MOXREGISTERCLASS(instance(), "Sheet", 1, 0, 0, nullptr, 1, &newMember_, nullptr, nullptr,
                                           kClassFlags, nullptr, nullptr);
        const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
        named_["Cell"] = MOXREGISTERADT(instance(), "Cell", 7, 0, nullptr, 0, nullptr, 0, &routines);
        // The engine's own classes, whose numbers the sweep meets.
        for (const char* name : {"IUnknown", "Object", "CallBack"}) {
            const MOXTYPE type = MOXGETCLASS(instance(), name);
            if (FailureOf(type) != 0) continue;
            const uint16_t number = static_cast<uint16_t>(MOX_TYPE_NUMBER(type));
            engineClasses_[number] = name;
            // An array of one, which scripts may not be able to declare, as a host gives it.
            const std::string array = "Objects" + std::to_string(number);
            EXPECT_EQ(MOXREGISTERVAR(instance(), array.c_str(), type | MOX_TYPE_DYNAMIC_ARRAY, MOX_SCOPE_MODULE), 0);
        }
        for (const auto& [name, type] : named_) {
            EXPECT_EQ(FailureOf(type), 0) << name;
            numbers_.push_back(static_cast<uint16_t>(MOX_TYPE_NUMBER(type)));
        }
    }

    static constexpr uint16_t kClassFlags = MOX_CLASS_AUTO_CREATE | MOX_CLASS_NEW;
    const HostMethodEntry newMember_{.name = "_new",
                                     .convention = MOX_CONVENTION_SPECIAL,
                                     .invokeKind = MOX_INVOKE_METHOD,
                                     .resultType = MOX_THIS_CLASS,
                                     .routineKind = MOX_ROUTINE_ADDRESS,
                                     .routine = reinterpret_cast<MOXPROC>(NewSheet)};

    /// Registers R with the type in that place and `routine` behind it; gives the status.
    int add(Way way, Place place, MOXTYPE type, MOXPROC routine = reinterpret_cast<MOXPROC>(Zero)) {
        currentRoutine = routine;
        const bool isResult = place == Place::Result;
        const MOXTYPE resultType = isResult ? type : place == Place::ResultParameter ? kLong : kNone;
        const MOXTYPE parameterType = place == Place::ResultParameter ? type | MOX_TYPE_RESULT_PARAMETER
                                      : place == Place::PutValue      ? type | MOX_TYPE_PUT_VALUE
                                                                      : type;
        if (way == Way::Procedure || way == Way::LibraryProcedure) {
            const MOXTYPE types[] = {resultType, parameterType};
            const bool byAddress = way == Way::Procedure;
            return Code(MOXREGISTERDLLPROCEX(instance(), byAddress ? MOX_PROC_ADDRESS : 0, "R", isResult ? 0 : 1, types,
                                             byAddress ? MOX_PROC_ROUTINE(routine) : "l", nextOrdinal()));
        }
        if (way == Way::DataTypeMethod) {
            const MOXTYPE types[] = {resultType, MOX_TYPE_ADT_VALUE, parameterType};
            const MOX_ADTMETHOD method{"R", 0, static_cast<int16_t>(isResult ? 1 : 2), types, nextOrdinal()};
            const MOX_ADTROUTINES routines{"l", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
            return FailureOf(MOXREGISTERADT(instance(), nextOwner(), 7, 0, nullptr, 1, &method, 0, &routines));
        }
        const HostParameterEntry parameter{nullptr, parameterType, {}};
        HostMethodEntry entry{};
        entry.name = "R";
        entry.invokeKind = place == Place::PutValue ? MOX_INVOKE_PUT : MOX_INVOKE_METHOD;
        entry.routineKind = MOX_ROUTINE_ADDRESS;
        entry.routine = routine;
        entry.resultType = resultType;
        entry.parameterCount = isResult ? 0 : 1;
        entry.parameters = &parameter;
        if (way == Way::GlobalMethod)
            return Code(MOXREGISTERMETHOD(instance(), MOX_GLOBAL_PROCEDURES, 1, &entry, nullptr));
        if (way == Way::ClassMember) return Code(MOXREGISTERMETHOD(instance(), named_.at("Sheet"), 1, &entry, nullptr));
        MOXSTATUS status = 0;
        const HostMethodEntry entries[] = {newMember_, entry};
        const MOXTYPE owner = MOXREGISTERCLASS(instance(), nextOwner(), 1, 0, 0, nullptr, 2, entries, nullptr, nullptr,
                                               kClassFlags, nullptr, &status);
        EXPECT_EQ(FailureOf(owner), 0);
        return Code(status);
    }

    /// A library's routine is found once for each ordinal.
    static constexpr int kFirstOrdinal = 100;
    int16_t nextOrdinal() { return static_cast<int16_t>(++ordinals_ % 30000 + kFirstOrdinal); }

    /// A class or data type keeps its number once it is gone, and there are only so many: each of those has its own.
    const char* nextOwner() {
        owner_ = "Owner" + std::to_string(++owners_);
        return owner_.c_str();
    }

    void remove(Way way) {
        if (way == Way::Procedure || way == Way::LibraryProcedure || way == Way::GlobalMethod)
            MOXUNREGISTERVARFUNC(instance(), "R");
        if (way == Way::ClassMember)
            MOXUNREGISTERMETHOD(instance(), static_cast<uint16_t>(named_.at("Sheet")),
                                static_cast<uint16_t>(MOX_TYPE_NUMBER(named_.at("Sheet"))), "R");
    }

    /// How scripts declare a variable of the type, or nothing where they cannot.
    std::string spelling(MOXTYPE type) const {
        const uint16_t code = MOX_TYPE_CODE(type), number = MOX_TYPE_NUMBER(type);
        switch (code) {
            case MOX_TYPE_STRING: return "String";
            case MOX_TYPE_VARIANT: return "Variant";
            case MOX_TYPE_UNCONVERTED:
            case MOX_TYPE_LONG: return "Long";
            case MOX_TYPE_INTEGER: return "Integer";
            case MOX_TYPE_SINGLE: return "Single";
            case MOX_TYPE_DOUBLE: return "Double";
            case MOX_TYPE_CURRENCY: return "Currency";
            case MOX_TYPE_DATE: return "Variant";  // scripts keep dates in Variants
            case MOX_TYPE_FIXED_STRING: return number == 0 ? "" : "String * " + std::to_string(number);
            case MOX_TYPE_GENERIC_OBJECT: return "Object";
            default: break;
        }
        for (const auto& [name, named] : named_) {
            if ((named & 0x2000) != 0 && MOX_TYPE_NUMBER(named) == number) return name;
        }
        // An object of the engine's own classes goes into a variable of that class, or a Variant.
        if (IsObject(type) && engineClasses_.contains(number)) return engineClasses_.at(number);
        if (IsObject(type) && number != 0) return "Variant";
        return IsObject(type) ? "Sheet" : "";
    }

    static bool IsObject(MOXTYPE type) {
        const uint16_t code = MOX_TYPE_CODE(type);
        return code == MOX_TYPE_NEW_OBJECT || code == MOX_TYPE_GENERIC_OBJECT || code == MOX_TYPE_CLASS_OBJECT;
    }

    /// The statements that give `x` its sample value: 7, "ab", the object.
    static std::string setUp(MOXTYPE type, const std::string& x) {
        const uint16_t code = MOX_TYPE_CODE(type);
        if (IsObject(type)) return "";  // a Sheet has its object from the start
        if (code == MOX_TYPE_RECORD) return x + ".n = 7\n";
        if (code == MOX_TYPE_ADT) return "";
        if (code == MOX_TYPE_STRING || code == MOX_TYPE_FIXED_STRING) return x + " = \"ab\"\n";
        if (code == MOX_TYPE_DATE) return x + " = CVDate(7)\n";
        return x + " = 7\n";
    }

    /// Scripts that call R with the type in that place, the first that compiles is run; and what it prints when the
    /// routine has given its sample value.
    struct Call {
        std::vector<std::string> scripts;
        std::string expected;
    };
    Call calls(Way way, Place place, MOXTYPE type) {
        const bool isMember = way == Way::ClassMember || way == Way::ClassTable || way == Way::DataTypeMethod;
        const std::string ownerName = way == Way::ClassMember ? "Sheet" : owner_;
        const std::string owner = isMember ? "Dim o As " + ownerName + "\n" : "", callee = isMember ? "o.R" : "R";
        const std::string as = spelling(type);
        const uint16_t code = MOX_TYPE_CODE(type);
        Call call;
        if (place == Place::Result || place == Place::ResultParameter) {
            if (code == MOX_TYPE_NO_VALUE) return {{InMain(owner + callee)}, ""};
            if (as.empty()) return {};
            const std::string assign = (IsObject(type) ? "Set x = " : "x = ") + callee + "()\n";
            const std::string shown = IsObject(type) ? "Print x Is Nothing" : code == MOX_TYPE_ADT ? "" : "Print x";
            call.scripts.push_back(InMain(owner + "Dim x As " + as + "\n" + assign + shown));
            if (IsObject(type)) call.scripts.push_back(InMain(owner + "Dim x\n" + assign + shown));
            // Printed as the same value given by the script itself.
            // Any object that is not Nothing prints so.
            const std::string given = IsObject(type) ? "Dim s As Sheet\nSet x = s\n" : setUp(type, "x");
            const std::string holder = IsObject(type) ? "Variant" : as;
            if (!shown.empty()) call.expected = runMain("Dim x As " + holder + "\n" + given + shown);
            return call;
        }
        const bool hidden = code == MOX_TYPE_HIDDEN_CONSTANT || code == MOX_TYPE_CONTEXT;
        if (hidden) return {{InMain(owner + callee)}, ""};
        if (as.empty()) return {};
        const bool isArray = (type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0;
        // Scripts declare no Date array, nor one of every class, but a host may.
        const bool ofEngineClass = IsObject(type) && engineClasses_.contains(MOX_TYPE_NUMBER(type));
        if (isArray && (code == MOX_TYPE_DATE || ofEngineClass)) {
            const std::string to = place == Place::PutValue ? " = " : " ";
            const std::string array =
                code == MOX_TYPE_DATE ? "Dates" : "Objects" + std::to_string(MOX_TYPE_NUMBER(type));
            return {{InMain(owner + "ReDim " + array + "(2)\n" + callee + to + array),
                     InMain(owner + "ReDim " + array + "(2)\n" + callee + to + array + "()")},
                    ""};
        }
        // An object may come from a variable of its class, of any class, or a Variant that holds one.
        std::vector<std::string> spellings{as};
        if (IsObject(type)) spellings = {as, "Sheet", "Object", "Variant"};
        for (const std::string& each : spellings) {
            const std::string object =
                each == "Sheet" ? "" : "Dim s As Sheet\nSet " + std::string{isArray ? "x(1)" : "x"} + " = s\n";
            const std::string value = IsObject(type) ? object : setUp(type, isArray ? "x(1)" : "x");
            const std::string declared = (isArray ? "Dim x(2) As " : "Dim x As ") + each + "\n" + value;
            for (const std::string argument : {"x", "x()"}) {
                if (!isArray && argument == "x()") continue;
                for (const std::string set : {"", "Set "}) {
                    if (place != Place::PutValue && !set.empty()) continue;
                    const std::string statement =
                        place == Place::PutValue ? set + callee + " = " + argument : callee + " " + argument;
                    call.scripts.push_back(InMain(owner + declared + statement));
                }
            }
        }
        return call;
    }

    /// The size of what an address that the routine is given for a value of the type points to, as far as it is read.
    static size_t AddressedSize(MOXTYPE type) {
        if ((type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0) return 0;
        if (IsObject(type) && (type & MOX_TYPE_BYVAL) != 0) return 0;  // the object itself, which is not read
        switch (MOX_TYPE_CODE(type)) {
            case MOX_TYPE_INTEGER: return sizeof(int16_t);
            case MOX_TYPE_DOUBLE:
            case MOX_TYPE_DATE:
            case MOX_TYPE_CURRENCY: return sizeof(double);
            case MOX_TYPE_STRING: return sizeof(StringDescr);
            case MOX_TYPE_VARIANT: return sizeof(MOX_TAGVARIANT);
            case MOX_TYPE_CONTEXT: return 0;
            default: return IsObject(type) ? sizeof(void*) : sizeof(int32_t);
        }
    }

    /// How the routine takes or gives a value of that type, by the table of types.
    static CKind KindOf(Place place, MOXTYPE type) {
        const uint16_t code = MOX_TYPE_CODE(type);
        const bool byValue = (type & MOX_TYPE_BYVAL) != 0 || place == Place::Result;
        if (code == MOX_TYPE_NO_VALUE) return CKind::None;
        if (code == MOX_TYPE_HIDDEN_CONSTANT) return CKind::Int16;
        if (code == MOX_TYPE_CONTEXT) return CKind::Address;
        if ((type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0) return CKind::Address;
        if (place == Place::ResultParameter || !byValue) return CKind::Address;
        // A data type's value comes as its address, by value too; a result is the value.
        if (code == MOX_TYPE_ADT && place != Place::Result) return CKind::Address;
        switch (code) {
            case MOX_TYPE_INTEGER: return CKind::Int16;
            case MOX_TYPE_LONG:
            case MOX_TYPE_UNCONVERTED:
            case MOX_TYPE_ADT: return CKind::Int32;
            case MOX_TYPE_SINGLE: return CKind::Float;
            case MOX_TYPE_DOUBLE:
            case MOX_TYPE_DATE: return CKind::Double;
            case MOX_TYPE_CURRENCY: return CKind::Int64;
            case MOX_TYPE_STRING: return place == Place::Result ? CKind::Descriptor : CKind::Text;
            case MOX_TYPE_VARIANT: return CKind::Variant;
            default: return CKind::Address;
        }
    }

    /// The C type of a result that a routine gives through its result parameter.
    template <typename Lead>
    static MOXPROC ThroughFor(MOXTYPE type) {
        switch (MOX_TYPE_CODE(type)) {
            case MOX_TYPE_INTEGER: return Pick<Lead, int16_t>(Place::ResultParameter);
            case MOX_TYPE_LONG: return Pick<Lead, int32_t>(Place::ResultParameter);
            case MOX_TYPE_SINGLE: return Pick<Lead, float>(Place::ResultParameter);
            case MOX_TYPE_DOUBLE:
            case MOX_TYPE_DATE: return Pick<Lead, double>(Place::ResultParameter);
            case MOX_TYPE_CURRENCY: return Pick<Lead, int64_t>(Place::ResultParameter);
            case MOX_TYPE_STRING: return Pick<Lead, StringDescr>(Place::ResultParameter);
            case MOX_TYPE_VARIANT: return Pick<Lead, MOX_TAGVARIANT>(Place::ResultParameter);
            default: return Pick<Lead, void*>(Place::ResultParameter);
        }
    }

    template <typename Lead, typename T>
    static MOXPROC Pick(Place place) {
        using P = Probe<Lead, T>;
        if (place == Place::Result) return reinterpret_cast<MOXPROC>(&P::give);
        if (place == Place::ResultParameter) return reinterpret_cast<MOXPROC>(&P::through);
        return reinterpret_cast<MOXPROC>(&P::take);
    }

    template <typename Lead>
    static MOXPROC RoutineWith(Place place, MOXTYPE type) {
        if (place == Place::ResultParameter) return ThroughFor<Lead>(type);
        switch (KindOf(place, type)) {
            case CKind::None:
                if constexpr (std::is_same_v<Lead, void>)
                    return reinterpret_cast<MOXPROC>(Nothing);
                else
                    return reinterpret_cast<MOXPROC>(NothingAfter<Lead>);
            case CKind::Int16: return Pick<Lead, int16_t>(place);
            case CKind::Int32: return Pick<Lead, int32_t>(place);
            case CKind::Float: return Pick<Lead, float>(place);
            case CKind::Double: return Pick<Lead, double>(place);
            case CKind::Int64: return Pick<Lead, int64_t>(place);
            case CKind::Text: return Pick<Lead, const char*>(place);
            case CKind::Descriptor: return Pick<Lead, StringDescr>(place);
            case CKind::Variant: return Pick<Lead, MOX_TAGVARIANT>(place);
            case CKind::Address:
                return place == Place::Result ? Pick<Lead, void*>(place) : Pick<Lead, const void*>(place);
        }
        return nullptr;
    }

    /// The routine for the type in that place, with the object or the value first where the way passes one.
    static MOXPROC RoutineFor(Way way, Place place, MOXTYPE type) {
        if (way == Way::ClassMember || way == Way::ClassTable) return RoutineWith<void*>(place, type);
        if (way == Way::DataTypeMethod) return RoutineWith<int32_t>(place, type);
        return RoutineWith<void>(place, type);
    }

    /// Whether what the routine was given is the sample value in the form that the table of types says; empty if so.
    static std::string misreceived(Place place, MOXTYPE type) {
        if (seen.calls != 1) return "called " + std::to_string(seen.calls) + " times";
        if (place == Place::Result || place == Place::ResultParameter) return {};
        const uint16_t code = MOX_TYPE_CODE(type);
        const bool isArray = (type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0;
        const auto bytesAre = [](const auto& value) {
            return std::memcmp(seen.bytes.data(), &value, sizeof value) == 0;
        };
        switch (KindOf(place, type)) {
            case CKind::Int16:
                return bytesAre(code == MOX_TYPE_HIDDEN_CONSTANT ? static_cast<int16_t>(MOX_TYPE_NUMBER(type))
                                                                 : int16_t{7})
                           ? ""
                           : "not the Integer: " + std::to_string(seen.bytes[0] | seen.bytes[1] << 8);
            case CKind::Int32: return bytesAre(int32_t{7}) ? "" : "not the Long";
            case CKind::Float: return bytesAre(7.0f) ? "" : "not the Single";
            case CKind::Double: return bytesAre(7.0) ? "" : "not the Double";
            case CKind::Int64: return bytesAre(int64_t{70000}) ? "" : "not the Currency";
            case CKind::Text: return seen.text == "ab" ? "" : "not the text: " + seen.text;
            case CKind::Variant: return seen.bytes[0] == MOX_VT_INTEGER && seen.bytes[8] == 7 ? "" : "not the Variant";
            default: break;
        }
        if (seen.address == nullptr) return "no address";
        if (code == MOX_TYPE_CONTEXT || isArray) return {};
        if (code == MOX_TYPE_STRING) return seen.text == "ab" ? "" : "not a descriptor of the text: " + seen.text;
        if (IsObject(type) && (type & MOX_TYPE_BYVAL) != 0) return seen.address == &theSheet ? "" : "not the object";
        if (IsObject(type)) return bytesAre(static_cast<void*>(&theSheet)) ? "" : "not the address of the object";
        if (code == MOX_TYPE_VARIANT)
            return seen.bytes[0] == MOX_VT_INTEGER && seen.bytes[8] == 7 ? "" : "not the Variant";
        if (code == MOX_TYPE_INTEGER) return bytesAre(int16_t{7}) ? "" : "not the Integer's address";
        if (code == MOX_TYPE_SINGLE) return bytesAre(7.0f) ? "" : "not the Single's address";
        if (code == MOX_TYPE_DOUBLE || code == MOX_TYPE_DATE) return bytesAre(7.0) ? "" : "not the Double's address";
        if (code == MOX_TYPE_CURRENCY) return bytesAre(int64_t{70000}) ? "" : "not the Currency's address";
        // A Long, As Any, the record, a data type's value.
        return bytesAre(int32_t{7}) ? "" : "not the address of a Long, the record or the data type's value";
    }

    /// What the table of types in the header gives each place, written out from it: a type that it has no row for,
    /// or no place for, is one that registration refuses.
    bool documented(Place place, MOXTYPE type) const {
        const uint16_t word = static_cast<uint16_t>(type), code = MOX_TYPE_CODE(type);
        const uint16_t ownFlag = place == Place::PutValue          ? MOX_TYPE_PUT_VALUE
                                 : place == Place::ResultParameter ? MOX_TYPE_RESULT_PARAMETER
                                                                   : 0;
        const uint16_t number = MOX_TYPE_NUMBER(type), flags = word & ~code & ~ownFlag;
        bool numberFits = number == 0 || code == MOX_TYPE_HIDDEN_CONSTANT;
        if ((code & 0x2000) != 0 && number != 0) {
            const char* kind = code == MOX_TYPE_RECORD ? "Rec" : code == MOX_TYPE_ADT ? "Cell" : "Sheet";
            numberFits = IsObject(type)
                             ? MOXGETCLASSAPPL(instance(), MOX_MAKE_TYPE(MOX_TYPE_CLASS_OBJECT, number), nullptr) == 0
                         : code == MOX_TYPE_RECORD || code == MOX_TYPE_ADT ? MOX_TYPE_NUMBER(named_.at(kind)) == number
                                                                           : false;
        }
        if (code == MOX_TYPE_RECORD || code == MOX_TYPE_ADT) numberFits = numberFits && number != 0;
        if (!numberFits) return false;
        const bool isValue = code == MOX_TYPE_STRING || code == MOX_TYPE_VARIANT ||
                             (code >= MOX_TYPE_INTEGER && code <= MOX_TYPE_DATE) || IsObject(type);
        const bool byValue = (flags & MOX_TYPE_BYVAL) != 0;
        const bool isArray = (flags & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0;
        switch (place) {
            case Place::Result:
                if ((flags & ~MOX_TYPE_BYVAL) != 0 || (IsObject(type) && number == 0)) return false;
                return isValue || code == MOX_TYPE_NO_VALUE || (code == MOX_TYPE_ADT && byValue);
            case Place::ResultParameter:
                return (flags & ~MOX_TYPE_BYVAL) == 0 && isValue && !(IsObject(type) && number == 0);
            case Place::Parameter:
                if (code == MOX_TYPE_HIDDEN_CONSTANT) return (flags & ~kParameterFlags) == 0 && byValue;
                if (code == MOX_TYPE_CONTEXT) return (flags & ~kParameterFlags) == 0;
                [[fallthrough]];
            case Place::PutValue:
                if ((flags & ~kParameterFlags) != 0 || (isArray && byValue)) return false;
                // A call that leaves a parameter out passes 0, "", a missing Variant or Nothing in its place.
                if ((flags & MOX_TYPE_OPTIONAL) != 0 && (isArray || code == MOX_TYPE_RECORD || code == MOX_TYPE_ADT))
                    return false;
                // Scripts have arrays of a class's objects alone, and pass a generic object as their variable.
                if (IsObject(type) && isArray) return code == MOX_TYPE_CLASS_OBJECT && number != 0;
                if (code == MOX_TYPE_GENERIC_OBJECT && (byValue || place == Place::PutValue)) return false;
                // An object assigned to a property comes by value.
                if (IsObject(type) && place == Place::PutValue) return byValue;
                if (code == MOX_TYPE_RECORD) return !byValue;
                if (code == MOX_TYPE_ADT) return !isArray;
                return isValue || code == MOX_TYPE_UNCONVERTED;
        }
        return false;
    }
    static constexpr uint16_t kParameterFlags =
        MOX_TYPE_BYVAL | MOX_TYPE_OPTIONAL | MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY;

    std::map<std::string, MOXTYPE> named_;
    std::map<uint16_t, std::string> engineClasses_;
    std::vector<uint16_t> numbers_{0, 1, 5};
    std::string owner_;
    int owners_ = 0;
    int ordinals_ = 0;
};

class RoutineTypeSweep : public RoutineTypes {
protected:
    void sweep(Way way, std::optional<Way> like = {}) {
        std::map<std::array<int, 2>, int> faults;  // by way and place
        std::array<int, 4> calledIn{};             // by place
        const auto check = [&](Way way, Place place, MOXTYPE type) {
            const int status = add(way, place, type, RoutineFor(way, place, type));
            const auto where = [&] {
                return std::string{kWayNames[static_cast<int>(way)]} + ", " + kPlaceNames[static_cast<int>(place)] +
                       ", 0x" + [&] {
                           char hex[16];
                           std::snprintf(hex, sizeof hex, "%08X", type);
                           return std::string{hex};
                       }();
            };
            const bool accepted = status == 0;
            if (!accepted) {
                EXPECT_THAT(status, testing::AnyOf(kInvalidType, kNoStatusForResult, kValueOutsidePut)) << where();
            }
            // A few of each kind say enough.
            const auto fail = [&](const std::string& why) {
                if (++faults[{static_cast<int>(way), static_cast<int>(place)}] <= 4)
                    ADD_FAILURE() << where() << ": " << why;
            };
            if (accepted != documented(place, type))
                fail(accepted ? "taken, and the table has no place for it" : "refused");
            if (!accepted) return false;
            const Call call = calls(way, place, type);
            std::string why = "no call compiles";
            // Only objects of the test's own class can be made here; of the engine's own classes, the call compiles.
            const bool runs = !IsObject(type) || MOX_TYPE_NUMBER(type) == 0 ||
                              MOX_TYPE_NUMBER(type) == MOX_TYPE_NUMBER(named_.at("Sheet"));
            for (const std::string& script : call.scripts) {
                if (const CompileOutcome outcome = compile(script); outcome.status != 0) {
                    why += " (" + outcome.summary() + ")";
                    continue;
                }
                if (!runs) {
                    why.clear();
                    break;
                }
                seen = {};
                readsDescriptor = MOX_TYPE_CODE(type) == MOX_TYPE_STRING && (type & MOX_TYPE_BYVAL) == 0;
                readsBytes = AddressedSize(type);
                const std::string printed = runModule();
                why = printed != call.expected ? "printed \"" + printed + "\", not \"" + call.expected + "\""
                                               : misreceived(place, type);
                if (why.empty() && MOX_TYPE_CODE(type) == MOX_TYPE_ADT && place == Place::Result && seen.assigned != 7)
                    why = "the data type's assignment was given " + std::to_string(seen.assigned);
                if (!why.empty()) why += "\n" + script;
                break;
            }
            if (why.empty()) {
                ++calledIn[static_cast<int>(place)];
            } else {
                fail(why);
            }
            remove(way);
            return true;
        };

        for (const Place place : PlacesOf(way)) {
            for (const uint16_t number : numbers_) {
                for (uint32_t word = 0; word <= 0xFFFF; ++word) {
                    const MOXTYPE type = word | uint32_t{number} << 16;
                    if (!like) {
                        check(way, place, type);
                        continue;
                    }
                    const bool taken = add(*like, place, type) == 0;
                    remove(*like);
                    if (taken) {
                        EXPECT_TRUE(check(way, place, type))
                            << kWayNames[static_cast<int>(way)] << std::hex << " 0x" << type;
                    }
                }
            }
        }
        for (const auto& [key, count] : faults) {
            ADD_FAILURE() << kWayNames[key[0]] << ", " << kPlaceNames[key[1]] << ": " << count << " faults";
        }
        for (const Place place : PlacesOf(way)) {
            EXPECT_GT(calledIn[static_cast<int>(place)], 0) << kPlaceNames[static_cast<int>(place)];
        }
    }
};

/// Each way of registering a routine takes exactly what the table of types gives each place, and each word it takes
/// is called as the table says.
TEST_F(RoutineTypeSweep, ProceduresByAddress) {
    sweep(Way::Procedure);
}
TEST_F(RoutineTypeSweep, ProceduresOfALibrary) {
    sweep(Way::LibraryProcedure);
}
TEST_F(RoutineTypeSweep, GlobalProceduresOfAMethodTable) {
    sweep(Way::GlobalMethod);
}
TEST_F(RoutineTypeSweep, MembersAddedToAClass) {
    sweep(Way::ClassMember);
}
TEST_F(RoutineTypeSweep, MembersOfTheTableThatRegistersAClass) {
    sweep(Way::ClassTable, Way::ClassMember);
}
TEST_F(RoutineTypeSweep, MethodsOfADataType) {
    sweep(Way::DataTypeMethod, Way::Procedure);
}

/// The host calls hand their tables to the engine's: they take and refuse exactly the same type words in each place,
/// so what the sweep above finds of the engine's holds for them.
TEST(HostRoutineTypes, TheHostCallsTakeWhatTheEngineCallsTake) {
    const ScratchFolder folder;
    const HKXWINDOW window =
        KXCREATEWINDOW([](HKXWINDOW, uint16_t, uint16_t, intptr_t) -> intptr_t { return 0; }, "Types", 0);
    HKXCLIENT client = nullptr;
    const KXSTATEMENTPROC onStatement = [](HKXCLIENT, intptr_t, MOXSTATUS code) { return code; };
    ASSERT_EQ(KXINITIATE(window, 0, onStatement, nullptr, nullptr, &client), 0);
    const HMOX instance = _KXGETHMOX(client);
    const MOX_TYPEFIELD field{"n", kLong, 0};
    const MOXTYPE rec = MOXREGISTERTYPEEX(instance, "Rec", 1, &field, 4, 0, MOX_RECORD_SIZE);
    const MOXTYPE sheet =
        MOXREGISTERCLASS(instance, "Sheet", 1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
    const MOXTYPE cell = MOXREGISTERADT(instance, "Cell", 7, 0, nullptr, 0, nullptr, 0, &routines);
    std::vector<uint16_t> numbers{0, 1, 5};
    for (const MOXTYPE type : {rec, sheet, cell}) numbers.push_back(static_cast<uint16_t>(MOX_TYPE_NUMBER(type)));

    int classes = 0, taken = 0;
    for (const Place place : {Place::Result, Place::Parameter, Place::ResultParameter, Place::PutValue}) {
        for (const uint16_t number : numbers) {
            for (uint32_t word = 0; word <= 0xFFFF; ++word) {
                const MOXTYPE type = word | uint32_t{number} << 16;
                const bool isResult = place == Place::Result;
                const MOXTYPE resultType = isResult ? type : place == Place::ResultParameter ? kLong : kNone;
                const MOXTYPE parameterType = place == Place::ResultParameter ? type | MOX_TYPE_RESULT_PARAMETER
                                              : place == Place::PutValue      ? type | MOX_TYPE_PUT_VALUE
                                                                              : type;
                const int16_t count = isResult ? 0 : 1;
                if (place == Place::Result || place == Place::Parameter) {
                    const MOXTYPE types[] = {resultType, parameterType};
                    const int engine = Code(MOXREGISTERDLLPROCEX(instance, 0, "E", count, types, "l", 1));
                    const int host = Code(KXREGISTERPROC(client, 0, "H", count, types, "l", 1));
                    ASSERT_EQ(host, engine) << std::hex << type;
                    MOXUNREGISTERVARFUNC(instance, "E");
                    MOXUNREGISTERVARFUNC(instance, "H");
                }
                const HostParameterEntry parameter{nullptr, parameterType, {}};
                HostMethodEntry entry{};
                entry.name = "R";
                entry.invokeKind = place == Place::PutValue ? MOX_INVOKE_PUT : MOX_INVOKE_METHOD;
                entry.routineKind = MOX_ROUTINE_ADDRESS;
                entry.routine = reinterpret_cast<MOXPROC>(Zero);
                entry.resultType = resultType;
                entry.parameterCount = count;
                entry.parameters = &parameter;
                const int engine = Code(MOXREGISTERMETHOD(instance, sheet, 1, &entry, nullptr));
                MOXUNREGISTERMETHOD(instance, static_cast<uint16_t>(sheet),
                                    static_cast<uint16_t>(MOX_TYPE_NUMBER(sheet)), "R");
                taken += engine == 0;
                // Each class keeps its number, and there are only so many: all that the engine takes, and a sample
                // of the rest.
                if (engine != 0 && word % 251 != 0) continue;
                const std::string name = "C" + std::to_string(++classes);
                MOXTYPE made = 0;
                const int host = Code(KXREGISTERCLASS(client, name.c_str(), 1, &entry, 0, &made));
                EXPECT_EQ(host, engine) << std::hex << type;
            }
        }
    }
    EXPECT_GT(taken, 400);
    EXPECT_EQ(KXTERMINATE(client, 0), 0);
    KXDESTROYWINDOW(window);
}

/// What the sweep measures, for the types that showed it: each refused at registration, not by the loader or a crash.
TEST_F(RoutineTypes, TypesWithoutAPlaceAreRefusedAtRegistration) {
    const MOXTYPE cell = named_.at("Cell"), rec = named_.at("Rec");
    const uint32_t unnamed = 0x7FFFu << 16;  // no type has that number
    const struct {
        Way way;
        Place place;
        MOXTYPE type;
        int status;
    } cases[] = {
        {Way::Procedure, Place::Parameter, MOX_TYPE_DOUBLE | MOX_TYPE_PUT_VALUE, kInvalidType},
        {Way::GlobalMethod, Place::Parameter, MOX_TYPE_DOUBLE | MOX_TYPE_PUT_VALUE, kValueOutsidePut},
        {Way::Procedure, Place::Parameter, MOX_TYPE_ADT_VALUE, kInvalidType},
        {Way::Procedure, Place::Parameter, kAny, kInvalidType},
        {Way::ClassMember, Place::Parameter, kAny | MOX_TYPE_BYVAL, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_VARIANT | 1u << 16, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_VARIANT | MOX_TYPE_OPTIONAL | MOX_TYPE_BYVAL, 0},
        {Way::Procedure, Place::Result, MOX_TYPE_STRING | 1u << 16, kInvalidType},
        {Way::Procedure, Place::Result, MOX_TYPE_VARIANT | 5u << 16, kInvalidType},
        {Way::Procedure, Place::Result, MOX_TYPE_LONG | MOX_TYPE_OPTIONAL, kInvalidType},
        {Way::Procedure, Place::Result, (cell & 0xFFFF) | unnamed, kInvalidType},
        // A data type's result is its value; no routine has the address of one to give.
        {Way::Procedure, Place::Result, cell, kInvalidType},
        {Way::Procedure, Place::Result, cell | MOX_TYPE_BYVAL, 0},
        // Calls pass a fixed-length String as a String, and records, arrays and data types only by reference.
        {Way::Procedure, Place::Parameter, MOX_TYPE_FIXED_STRING | 5u << 16, kInvalidType},
        {Way::DataTypeMethod, Place::Result, MOX_TYPE_FIXED_STRING | 5u << 16, kInvalidType},
        {Way::Procedure, Place::Result, rec, kInvalidType},
        {Way::Procedure, Place::Parameter, rec | MOX_TYPE_BYVAL, kInvalidType},
        {Way::Procedure, Place::Parameter, rec, 0},
        {Way::Procedure, Place::Parameter, cell | MOX_TYPE_ARRAY, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_INTEGER | MOX_TYPE_ARRAY | MOX_TYPE_BYVAL, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_STRING | MOX_TYPE_DYNAMIC_ARRAY | MOX_TYPE_BYVAL, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_INTEGER | MOX_TYPE_ARRAY, 0},
        {Way::ClassMember, Place::PutValue, MOX_TYPE_HIDDEN_CONSTANT | MOX_TYPE_BYVAL | 3u << 16, kInvalidType},
        {Way::ClassMember, Place::PutValue, MOX_TYPE_CONTEXT, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_HIDDEN_CONSTANT | 3u << 16, kInvalidType},
        {Way::Procedure, Place::Parameter, MOX_TYPE_HIDDEN_CONSTANT | MOX_TYPE_BYVAL | 3u << 16, 0},
        // The result parameter belongs to a class's members, which return a status.
        {Way::Procedure, Place::Parameter, MOX_TYPE_LONG | MOX_TYPE_RESULT_PARAMETER, kInvalidType},
        // An object result names its class, through which its references are counted.
        {Way::Procedure, Place::Result, MOX_TYPE_CLASS_OBJECT, kInvalidType},
        {Way::Procedure, Place::Result, MOX_TYPE_GENERIC_OBJECT, kInvalidType},
        {Way::Procedure, Place::Parameter, (rec & 0xFFFF) | unnamed, kInvalidType},
        {Way::GlobalMethod, Place::ResultParameter, rec, kInvalidType},
        {Way::GlobalMethod, Place::ResultParameter, cell, kInvalidType},
        {Way::GlobalMethod, Place::ResultParameter, MOX_TYPE_STRING, 0},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(add(each.way, each.place, each.type), each.status)
            << kWayNames[static_cast<int>(each.way)] << ", " << kPlaceNames[static_cast<int>(each.place)] << std::hex
            << " 0x" << each.type;
        remove(each.way);
    }
}

/// Every optional parameter that registration takes is one that a call may leave out, and the routine is then given
/// the value that stands for a missing one.
TEST_F(RoutineTypes, AnOptionalParameterMayBeLeftOut) {
    int taken = 0;
    for (const uint16_t number : numbers_) {
        for (uint32_t word = MOX_TYPE_OPTIONAL; word <= 0xFFFF; ++word) {
            const MOXTYPE type = word | uint32_t{number} << 16;
            if (add(Way::Procedure, Place::Parameter, type) != 0) continue;
            ++taken;
            EXPECT_EQ(compile(InMain("R")).summary(), "") << std::hex << "0x" << type;
            remove(Way::Procedure);
        }
    }
    EXPECT_GT(taken, 0);

    const MOXTYPE sheet = named_.at("Sheet");
    const struct {
        MOXTYPE type;
        MOXPROC routine;
        std::array<uint8_t, 2> first;  // the first bytes of what the routine is given
    } cases[] = {
        {MOX_TYPE_INTEGER | MOX_TYPE_BYVAL, reinterpret_cast<MOXPROC>(Probe<void, int16_t>::take), {0, 0}},
        {MOX_TYPE_VARIANT | MOX_TYPE_BYVAL,
         reinterpret_cast<MOXPROC>(Probe<void, MOX_TAGVARIANT>::take),
         {MOX_VT_MISSING, 0}},
        {sheet | MOX_TYPE_BYVAL, reinterpret_cast<MOXPROC>(Probe<void, void*>::take), {0, 0}},
    };
    for (const auto& each : cases) {
        ASSERT_EQ(add(Way::Procedure, Place::Parameter, each.type | MOX_TYPE_OPTIONAL, each.routine), 0);
        seen = {};
        seen.bytes.fill(0xAA);
        EXPECT_EQ(run(InMain("R")), "") << std::hex << "0x" << each.type;
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.bytes[0], each.first[0]) << std::hex << "0x" << each.type;
        EXPECT_EQ(seen.bytes[1], each.first[1]) << std::hex << "0x" << each.type;
        remove(Way::Procedure);
    }
    // An empty String by value is a null text.
    ASSERT_EQ(add(Way::Procedure, Place::Parameter, MOX_TYPE_STRING | MOX_TYPE_BYVAL | MOX_TYPE_OPTIONAL,
                  reinterpret_cast<MOXPROC>(+[](const char* text) { seen.address = text, ++seen.calls; })),
              0);
    seen = {};
    seen.address = &seen;
    EXPECT_EQ(run(InMain("R")), "");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.address, nullptr);
    remove(Way::Procedure);

    // No array, record or data type has a value to stand for one that is missing.
    for (const MOXTYPE type : std::initializer_list<MOXTYPE>{
             MOX_TYPE_INTEGER | MOX_TYPE_ARRAY, MOX_TYPE_VARIANT | MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY,
             sheet | MOX_TYPE_ARRAY, MOX_TYPE_UNCONVERTED | MOX_TYPE_ARRAY, named_.at("Rec"), named_.at("Cell")}) {
        EXPECT_EQ(add(Way::Procedure, Place::Parameter, type | MOX_TYPE_OPTIONAL), kInvalidType) << std::hex << type;
        EXPECT_EQ(add(Way::Procedure, Place::Parameter, type), 0) << std::hex << type;
        remove(Way::Procedure);
    }
}

/// A put's value comes from what is assigned; a put that is named without an assignment has none to take.
TEST_F(RoutineTypes, APutNamedWithoutAnAssignmentIsACompileError) {
    const HostParameterEntry value{nullptr, kLong | MOX_TYPE_PUT_VALUE, {}};
    HostMethodEntry entry{};
    entry.name = "P";
    entry.invokeKind = MOX_INVOKE_PUT;
    entry.routineKind = MOX_ROUTINE_ADDRESS;
    entry.routine = reinterpret_cast<MOXPROC>(Zero);
    entry.resultType = kNone;
    entry.parameterCount = 1;
    entry.parameters = &value;
    ASSERT_EQ(MOXREGISTERMETHOD(instance(), named_.at("Sheet"), 1, &entry, nullptr), 0);
    for (const char* statement : {"o.P", "o.P 5", "Dim v\nv = o.P", "Call o.P(5)"}) {
        EXPECT_NE(compile(InMain(std::string{"Dim o As Sheet\n"} + statement)).status, 0) << statement;
    }
    EXPECT_EQ(compile(InMain("Dim o As Sheet\no.P = 5")).status, 0);
}

}  // namespace
}  // namespace kx::test
