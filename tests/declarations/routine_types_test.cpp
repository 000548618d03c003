// Every type word, with a number of none, of a type the host registered and of none, in each place of a routine's
// signature and on each way of registering one: what registration takes compiles into a module that loads.
#include <gmock/gmock.h>
#include <kx/classes.h>
#include <kx/registration.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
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

/// The ways to register a routine: a procedure, a global or a class's member by a method table, a member in the
/// table that registers its class, a data type's method.
enum class Way { Procedure, GlobalMethod, ClassMember, ClassTable, DataTypeMethod };
/// Where the type stands: the result, a parameter, the parameter that takes the result, or a put's value.
enum class Place { Result, Parameter, ResultParameter, PutValue };

constexpr const char* kWayNames[] = {"MOXREGISTERDLLPROC", "MOXREGISTERMETHOD", "MOXREGISTERMETHOD of a class",
                                     "MOXREGISTERCLASS", "MOXREGISTERADT"};
constexpr const char* kPlaceNames[] = {"result", "parameter", "result parameter", "put's value"};

class RoutineTypes : public EngineTest {
protected:
    RoutineTypes() {
        MOXSETDLLFUNCS(
            instance(), [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; },
            [](HMOXLIBRARY, const char*, MOX_HCONTEXT) { return reinterpret_cast<MOXPROC>(Zero); },
            [](HMOXLIBRARY, MOX_HCONTEXT) {});
        const MOX_TYPEFIELD field{"n", kLong, 0};
        named_["Rec"] = MOXREGISTERTYPE(instance(), "Rec", 1, &field);
        named_["Sheet"] =
            MOXREGISTERCLASS(instance(), "Sheet", 1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
        named_["Cell"] = MOXREGISTERADT(instance(), "Cell", 7, 0, nullptr, 0, nullptr, 0, &routines);
        for (const auto& [name, type] : named_) {
            EXPECT_EQ(FailureOf(type), 0) << name;
            numbers_.push_back(static_cast<uint16_t>(MOX_TYPE_NUMBER(type)));
        }
    }

    /// Registers R with the type in that place; gives the status.
    int add(Way way, Place place, MOXTYPE type) {
        const bool isResult = place == Place::Result;
        const MOXTYPE resultType = isResult ? type : place == Place::ResultParameter ? kLong : kNone;
        const MOXTYPE parameterType = place == Place::ResultParameter ? type | MOX_TYPE_RESULT_PARAMETER
                                      : place == Place::PutValue      ? type | MOX_TYPE_PUT_VALUE
                                                                      : type;
        if (way == Way::Procedure) {
            const MOXTYPE types[] = {resultType, parameterType};
            return Code(MOXREGISTERDLLPROCEX(instance(), 0, "R", isResult ? 0 : 1, types, "l", 1));
        }
        if (way == Way::DataTypeMethod) {
            const MOXTYPE types[] = {resultType, MOX_TYPE_ADT_VALUE, parameterType};
            const MOX_ADTMETHOD method{"R", 0, static_cast<int16_t>(isResult ? 1 : 2), types, 5};
            const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
            return FailureOf(MOXREGISTERADT(instance(), nextOwner(), 7, 0, nullptr, 1, &method, 0, &routines));
        }
        const HostParameterEntry parameter{nullptr, parameterType, {}};
        HostMethodEntry entry{};
        entry.name = "R";
        entry.invokeKind = place == Place::PutValue ? MOX_INVOKE_PUT : MOX_INVOKE_METHOD;
        entry.routineKind = MOX_ROUTINE_ADDRESS;
        entry.routine = reinterpret_cast<MOXPROC>(Zero);
        entry.resultType = resultType;
        entry.parameterCount = isResult ? 0 : 1;
        entry.parameters = &parameter;
        if (way == Way::GlobalMethod)
            return Code(MOXREGISTERMETHOD(instance(), MOX_GLOBAL_PROCEDURES, 1, &entry, nullptr));
        if (way == Way::ClassMember) return Code(MOXREGISTERMETHOD(instance(), named_.at("Sheet"), 1, &entry, nullptr));
        MOXSTATUS status = 0;
        const MOXTYPE owner = MOXREGISTERCLASS(instance(), nextOwner(), 1, 0, 0, nullptr, 1, &entry, nullptr, nullptr,
                                               0, nullptr, &status);
        EXPECT_EQ(FailureOf(owner), 0);
        return Code(status);
    }

    /// A class or data type keeps its number once it is gone, and there are only so many: each of those has its own.
    const char* nextOwner() {
        owner_ = "Owner" + std::to_string(++owners_);
        return owner_.c_str();
    }

    void remove(Way way) {
        if (way == Way::Procedure || way == Way::GlobalMethod) MOXUNREGISTERVARFUNC(instance(), "R");
        if (way == Way::ClassMember)
            MOXUNREGISTERMETHOD(instance(), static_cast<uint16_t>(named_.at("Sheet")),
                                static_cast<uint16_t>(MOX_TYPE_NUMBER(named_.at("Sheet"))), "R");
    }

    /// The scripts that call R with the type in that place: a value of the type's own where the host registered one
    /// of its number, else a Variant, and none for a parameter that scripts do not see.
    std::vector<std::string> calls(Way way, Place place, MOXTYPE type) const {
        const bool isMember = way != Way::Procedure && way != Way::GlobalMethod;
        const std::string ownerName = way == Way::ClassMember ? "Sheet" : owner_;
        const std::string owner = isMember ? "Dim o As " + ownerName + "\n" : "", callee = isMember ? "o.R" : "R";
        const bool isPut = place == Place::PutValue;
        if (place != Place::Parameter && !isPut) return {InMain(owner + "Dim v\nv = " + callee + "()")};
        const auto call = [&](const std::string& argument) {
            return isPut ? callee + " = " + argument : callee + " " + argument;
        };
        std::vector<std::string> scripts{InMain(owner + "Dim v\n" + call("v"))};
        if (!isPut) scripts.push_back(InMain(owner + callee));
        for (const auto& [name, named] : named_) {
            if (MOX_TYPE_NUMBER(named) != MOX_TYPE_NUMBER(type)) continue;
            const std::string array = (type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY)) != 0 ? "()" : "";
            scripts.push_back(InMain(owner + "Dim x" + array + " As " + name + "\n" + call("x")));
        }
        return scripts;
    }

    /// Why the module that the last compile wrote is refused, as the verifier says.
    std::string fault() const {
        std::ifstream file{kModuleFile, std::ios::binary};
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>{file}, {}};
        ModuleContents contents;
        if (Failed(DecodeModule(bytes, contents))) return "it does not decode";
        const std::optional<ModuleFault> found = VerifyModule(contents);
        return found ? std::string{found->what} : "the verifier takes it";
    }

    std::map<std::string, MOXTYPE> named_;
    std::vector<uint16_t> numbers_{0, 1, 5};
    std::string owner_;
    int owners_ = 0;
};

TEST_F(RoutineTypes, WhatRegistersCompilesAndLoads) {
    int compiled = 0;
    std::array<int, 4> compiledIn{};             // by place
    std::map<std::array<int, 3>, int> failures;  // by way, place and status of MOXLOAD
    // Registration takes the type or refuses it as no type; what it takes, every script that compiles can load.
    const auto check = [&](Way way, Place place, MOXTYPE type) {
        const int status = add(way, place, type);
        if (status != 0) {
            EXPECT_THAT(status, testing::AnyOf(kInvalidType, kNoStatusForResult, kValueOutsidePut))
                << kWayNames[static_cast<int>(way)] << std::hex << " 0x" << type;
            return false;
        }
        for (const std::string& script : calls(way, place, type)) {
            if (compile(script).status != 0) continue;
            ++compiled;
            ++compiledIn[static_cast<int>(place)];
            HMOXMODULE module = 0;
            const int loaded = Code(MOXLOAD(instance(), kModuleFile, &module));
            if (loaded == 0) MOXUNLOAD(instance(), module);
            // A few of each kind say enough.
            if (loaded != 0 && ++failures[{static_cast<int>(way), static_cast<int>(place), loaded}] <= 3) {
                ADD_FAILURE() << kWayNames[static_cast<int>(way)] << ", " << kPlaceNames[static_cast<int>(place)]
                              << std::hex << " 0x" << type << std::dec << ": " << loaded << " (" << fault() << ")\n"
                              << script;
            }
            break;
        }
        remove(way);
        return true;
    };
    std::map<std::pair<Way, Place>, std::vector<MOXTYPE>> taken;
    for (const Way way : {Way::Procedure, Way::GlobalMethod, Way::ClassMember}) {
        for (const Place place : {Place::Result, Place::Parameter, Place::ResultParameter, Place::PutValue}) {
            if (way == Way::Procedure && place == Place::ResultParameter) continue;
            // A global procedure is a method, never a put.
            if (way != Way::ClassMember && place == Place::PutValue) continue;
            for (const uint16_t number : numbers_) {
                for (uint32_t word = 0; word <= 0xFFFF; ++word) {
                    const MOXTYPE type = word | uint32_t{number} << 16;
                    if (check(way, place, type)) taken[{way, place}].push_back(type);
                }
            }
        }
    }
    // These two take a type number for good with each registration, and there are not enough for every type word:
    // they get the types that the same members take by the other ways, and must take them all.
    for (const auto& [way, like] :
         {std::pair{Way::ClassTable, Way::ClassMember}, {Way::DataTypeMethod, Way::Procedure}}) {
        for (const Place place : {Place::Result, Place::Parameter, Place::ResultParameter, Place::PutValue}) {
            for (const MOXTYPE type : taken[{like, place}]) {
                EXPECT_TRUE(check(way, place, type)) << kWayNames[static_cast<int>(way)] << std::hex << " 0x" << type;
            }
        }
    }
    for (const auto& [key, count] : failures) {
        ADD_FAILURE() << kWayNames[key[0]] << ", " << kPlaceNames[key[1]] << ": " << count << " refused with "
                      << key[2];
    }
    // Each way takes what a value may be in each place, and what it takes is called.
    EXPECT_GT(compiled, 1000);
    for (size_t place = 0; place < compiledIn.size(); ++place) EXPECT_GT(compiledIn[place], 0) << kPlaceNames[place];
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
        {Way::Procedure, Place::Result, cell, 0},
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
