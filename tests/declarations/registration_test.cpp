// The host's procedures, constants, variables and types, from their registration to their use by a running script.
#include <gmock/gmock.h>
#include <kx/classes.h>
#include <kx/modules.h>
#include <kx/registration.h>
#include <kx/thread.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/symbol_classes.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

constexpr MOXTYPE kInteger = MOX_TYPE_INTEGER, kLong = MOX_TYPE_LONG, kString = MOX_TYPE_STRING;
// kByVal is a flag to be ORed onto a type, as in `kInteger | kByVal`. A parameter without it
// reaches the routine by reference.
constexpr MOXTYPE kNone = MOX_TYPE_NO_VALUE, kByVal = MOX_TYPE_BYVAL;

/// Errors as the texts number them.
int Code(MOXSTATUS status) {
    // The conversion is modulo 65536, so a negative status becomes the number that the tests
    // compare: -1055 becomes 64481. Zero stays zero.
    return static_cast<uint16_t>(status);
}

// Calls that return a type word report an error inside that word: its code is then
// MOX_TYPE_FAILURE and its number is the error. A usable type gives 0, so tests can compare the
// result just as they do that of Code.
int FailureOf(MOXTYPE type) {
    return MOX_TYPE_CODE(type) == MOX_TYPE_FAILURE ? MOX_TYPE_NUMBER(type) : 0;
}

// For callbacks, which are plain function pointers and so cannot capture the fixture. The engine
// knows which instance is running; the handle starts as null so that a call that sets nothing does
// not leave a stray value.
HMOX CurrentInstance() {
    HMOX instance = nullptr;
    MOXGETCURRENTINSTANCE(&instance);
    return instance;
}

// The cast drops the routine's signature. The type list given at registration is then all that
// describes the call, so the two must agree.
template <class Routine>
MOXPROC AsProc(Routine* routine) {
    return reinterpret_cast<MOXPROC>(routine);
}

/// Every library that a script asks for has the entries of `library`, an ordinal n being the entry "#n".
class Registration : public EngineTest {
protected:
    // Replaces the library loading of the instance by a lookup in `library`. The hooks are lambdas
    // without captures, because the engine takes plain function pointers, and that is why the map
    // they read is static.
    Registration() {
        // Static members outlive a single test, so whatever the previous one left must go first.
        library.clear();
        events.clear();
        const auto load = [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; };
        // An ordinal arrives as a small number in place of the pointer, so it has to be recognized
        // before `entry` is read as text. Ordinal 7 is looked up as "#7". An entry that the map
        // lacks gives a null routine, since operator[] inserts one.
        const auto find = [](HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
            return library[MOX_IS_ORDINAL(entry) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(entry)) : entry];
        };
        MOXSETDLLFUNCS(instance(), load, find, [](HMOXLIBRARY, MOX_HCONTEXT) {});
    }

    // The first of `types` is the result and the rest are the parameters, so the list needs at
    // least one element and the count is its size less one. The routine's address travels in the
    // place of the library name, which MOX_PROC_ADDRESS announces; the ordinal is then 0.
    template <class Routine>
    MOXSTATUS addProcedure(const char* specification, std::initializer_list<MOXTYPE> types, Routine* routine,
                           uint16_t flags = 0) {
        return MOXREGISTERDLLPROCEX(instance(), MOX_PROC_ADDRESS | flags, specification,
                                    static_cast<int16_t>(types.size() - 1), types.begin(), MOX_PROC_ROUTINE(routine),
                                    0);
    }

    // Returns the type word of the record, or a failure that FailureOf can read. `size` counts
    // with MOX_RECORD_SIZE in `flags`, and the offsets in `fields` with MOX_RECORD_OFFSETS;
    // without the latter the fields follow one another.
    MOXTYPE addRecord(const char* name, std::initializer_list<MOX_TYPEFIELD> fields, uint16_t size = 0,
                      uint16_t flags = 0) {
        return MOXREGISTERTYPEEX(instance(), name, static_cast<int16_t>(fields.size()), fields.begin(), size, 0, flags);
    }

    static inline std::map<std::string, MOXPROC> library;
    /// What the host's routines were asked to do.
    static inline std::string events;
};

// Subtraction depends on the order of its arguments, so a swapped or misnamed argument shows in
// the result.
int16_t Difference(int16_t a, int16_t b) {
    return static_cast<int16_t>(a - b);
}

// Each number makes a function of its own, so the digit printed tells which registration was
// called.
template <int16_t Number>
int16_t Answer() {
    return Number;
}

TEST_F(Registration, ProceduresAreFoundByOrdinalNameOrAddress) {
    // "#7" serves the call by ordinal and "minus" the call by alias. ByAddress needs no entry
    // here, as its routine is handed over directly.
    library = {{"#7", AsProc(Difference)}, {"minus", AsProc(Difference)}};
    const MOXTYPE types[] = {kInteger, kInteger | kByVal, kInteger | kByVal};
    // The lines after the procedure's name are the names of its parameters, in order. They let the
    // script pass `take:=1, from:=9` in reverse and still get 9 - 1 = 8.
    ASSERT_EQ(MOXREGISTERDLLPROC(instance(), "ByOrdinal\nfrom\ntake", 2, types, "host", 7), 0);
    ASSERT_EQ(MOXREGISTERDLLPROCEX2(instance(), MOX_PROC_CDECL, "ByName", 2, types, "host", 0, "minus"), 0);
    ASSERT_EQ(addProcedure("ByAddress", {kInteger, kInteger | kByVal, kInteger | kByVal}, Difference), 0);
    EXPECT_EQ(runMain("Print ByOrdinal(take:=1, from:=9) & ByName(9, 2) & ByAddress(9, 3)"), "876\n");
}

TEST_F(Registration, AProcedureMayBeThatOfAnotherScript) {
    // The script is compiled into a file of its own, and that file's name then stands where a
    // library's name would.
    ASSERT_EQ(compile("Function Twice%(n%)\nTwice = 2 * n\nEnd Function\n", "", nullptr, "other.mxe").status, 0);
    const MOXTYPE types[] = {kInteger, kInteger};
    ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), MOX_PROC_SCRIPT, "Twice", 1, types, "other.mxe", 0), 0);
    // Appending an empty string turns the number into text, which prints without the blanks that
    // Print sets around a number.
    EXPECT_EQ(runMain("Print Twice(21) & \"\""), "42\n");
}

TEST_F(Registration, OverloadsAreChosenByFitFlagsAndAge) {
    // With equal types and flags the later registration wins, so Newest gives 2. The preferred
    // Liked gives 3 although 4 is younger. Mode follows the script's comparison: 5 by default,
    // even though 6 is younger, and 6 under Option Compare Text.
    addProcedure("Newest", {kInteger}, Answer<1>);
    addProcedure("Newest", {kInteger}, Answer<2>);
    addProcedure("Liked", {kInteger}, Answer<3>, MOX_PROC_PREFERRED);
    addProcedure("Liked", {kInteger}, Answer<4>);
    addProcedure("Mode", {kInteger}, Answer<5>, MOX_PROC_COMPARE_BINARY);
    addProcedure("Mode", {kInteger}, Answer<6>, MOX_PROC_COMPARE_TEXT);
    const std::string main = InMain("Print Newest() & Liked() & Mode()");
    EXPECT_EQ(run(main), "235\n");
    EXPECT_EQ(run("Option Compare Text\n" + main), "236\n");
}

TEST_F(Registration, FaultyProceduresAreRefused) {
    const MOXTYPE types[] = {kNone};
    // `types` holds a result and no parameter, so a count above 0 must not be combined with it;
    // the one case that counts a parameter passes null instead.
    const auto add = [&](uint16_t flags, const std::string& name, int16_t count, const std::string& libraryName) {
        return Code(MOXREGISTERDLLPROCEX(instance(), flags, name.c_str(), count, types, libraryName.c_str(), 1));
    };
    // Forty characters is the longest name taken, for a procedure and for a parameter alike, and
    // 255 the longest library name. The cases below go one beyond each.
    const std::string longest(40, 'n');
    MOXREGISTERVAR(instance(), "taken", kLong, MOX_SCOPE_MODULE);
    EXPECT_EQ(add(0, longest + "\n" + longest, 0, std::string(255, 'l')), 0);
    EXPECT_EQ(add(2, "P", 0, "l"), 64481);
    // The variable registered above is "taken": names are compared without regard to case, and
    // procedures share them with variables.
    EXPECT_EQ(add(0, "Taken", 0, "l"), 63128);
    EXPECT_EQ(add(0, longest + "n", 0, "l"), 63336);
    EXPECT_EQ(add(0, "P\n" + longest + "n", 0, "l"), 63336);
    EXPECT_EQ(add(0, "P", 0, std::string(256, 'l')), 63095);
    EXPECT_EQ(add(0, "P", -1, "l"), 5);
    EXPECT_EQ(MOXREGISTERDLLPROC(instance(), "P", 1, nullptr, "l", 1), 5);
    // None of the refused calls may have left a P behind, or this Sub would clash with it.
    EXPECT_EQ(compile("Sub P\nEnd Sub\n").summary(), "");
}

/// Every code that a type word can hold, as a routine's result and as its parameter: registration refuses what no value
/// has, and whatever it takes and the compiler then accepts, the loader accepts too.
TEST_F(Registration, ProcedureTypesThatNoValueHasAreRefused) {
    constexpr int kBadModule = 64523;
    // True unless the loader turns down a module that the compiler has written. Source that does
    // not compile counts as fine, because the claim covers accepted programs alone. The module is
    // loaded but not run, so the routines need not exist.
    const auto loads = [&](const std::string& source) {
        if (compile(source).status != 0) return true;
        HMOXMODULE module = 0;
        const MOXSTATUS status = MOXLOAD(instance(), kModuleFile, &module);
        if (status == 0) MOXUNLOAD(instance(), module);
        return Code(status) != kBadModule;
    };
    std::map<unsigned, std::pair<int, int>> outcomes;  // by code: as a result, as a parameter
    for (unsigned code = 0; code <= 0x22FF; ++code) {
        // Keeps the codes whose bits all lie within 0x22FF: the low byte combined with 0x0200,
        // 0x2000, both or neither, which makes 4 * 256 = 1024 codes. 0x0100, for example, is
        // skipped.
        if ((code & ~0x22FFu) != 0) continue;
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // The code is part of the name, so that no registration clashes with that of an earlier
        // round.
        const std::string result = "R" + std::to_string(code), parameter = "A" + std::to_string(code);
        const MOXTYPE asResult[] = {code}, asParameter[] = {kNone, code};
        const int results = Code(MOXREGISTERDLLPROC(instance(), result.c_str(), 0, asResult, "l", 1));
        const int parameters = Code(MOXREGISTERDLLPROC(instance(), parameter.c_str(), 1, asParameter, "l", 1));
        outcomes[code] = {results, parameters};
        EXPECT_THAT(results, testing::AnyOf(0, 63250));
        EXPECT_THAT(parameters, testing::AnyOf(0, 63250));
        // A script is compiled just for what registration took: the left side of the `||` ends the
        // check for a refused code.
        EXPECT_TRUE(results != 0 || loads(InMain("Dim v\nv = " + result + "()")));
        EXPECT_TRUE(parameters != 0 || loads(InMain("Dim v\n" + parameter + " v")));
    }
    // Fixed points of the sweep. Without them it would pass even if registration refused
    // everything or took everything. A result and a parameter differ where a code makes sense on
    // one side alone, such as no value for a Sub.
    const struct {
        unsigned code;
        int asResult;
        int asParameter;
    } cases[] = {
        {MOX_TYPE_NO_VALUE, 0, 63250},
        {12, 63250, 63250},
        {14, 63250, 63250},
        {8, 63250, 63250},
        {0x86, 63250, 63250},
        {0x2201, 63250, 63250},
        {MOX_TYPE_CONTEXT, 63250, 0},
        {MOX_TYPE_UNCONVERTED, 63250, 0},
        {MOX_TYPE_HIDDEN_CONSTANT, 63250, 63250},  // pushed only by value
        {MOX_TYPE_FIXED_STRING, 63250, 63250},
        {MOX_TYPE_LONG, 0, 0},
        {MOX_TYPE_VARIANT, 0, 0},
    };
    // Reading a code that the sweep skipped would insert {0, 0}, which looks like accepted both
    // ways, so a new case has to lie within the swept codes.
    for (const auto& each : cases) {
        EXPECT_EQ(outcomes[each.code], std::pair(each.asResult, each.asParameter)) << std::hex << each.code;
    }
}

/// The same sweep through method tables: global procedures and the members of a class declare callables too, and the
/// loader must take every call that the compiler writes to one of them.
TEST_F(Registration, MemberTypesThatNoValueHasAreRefused) {
    constexpr int kBadModule = 64523;
    // Since `loads` also returns true when nothing compiles, this count proves that enough modules
    // really reached the loader.
    int loaded = 0;
    const auto loads = [&](const std::string& source) {
        if (compile(source).status != 0) return true;
        HMOXMODULE module = 0;
        const MOXSTATUS status = MOXLOAD(instance(), kModuleFile, &module);
        if (status == 0) MOXUNLOAD(instance(), module);
        loaded += status == 0;
        return Code(status) != kBadModule;
    };
    // The class starts without methods; the sweep adds them one at a time.
    const MOXTYPE sheet =
        MOXREGISTERCLASS(instance(), "Sheet", 1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    // By code: as a result, as a parameter, as the parameter that takes the result.
    std::map<unsigned, std::array<int, 3>> outcomes;
    // The same codes go first through the global procedures and then through the members of Sheet.
    for (const bool isMember : {false, true}) {
        for (unsigned code = 0; code <= 0x22FF; ++code) {
            if ((code & ~0x22FFu) != 0) continue;
            SCOPED_TRACE(testing::Message() << std::hex << code << (isMember ? " member" : " procedure"));
            const std::string names[] = {"R" + std::to_string(code), "A" + std::to_string(code),
                                         "P" + std::to_string(code)};
            // `entries` keeps pointers to both arguments and to the strings in `names`, so all of
            // them must live until the registration calls below are done.
            const HostParameterEntry argument{nullptr, code, {}};
            // The third way declares the value as a parameter marked to take the result. The
            // script still calls it without arguments and uses what it yields.
            const HostParameterEntry resultArgument{nullptr, code | MOX_TYPE_RESULT_PARAMETER, {}};
            HostMethodEntry entries[3]{};
            for (int way = 0; way < 3; ++way) {
                entries[way].name = names[way].c_str();
                entries[way].invokeKind = MOX_INVOKE_METHOD;
                entries[way].routineKind = MOX_ROUTINE_ADDRESS;
                // The unary plus turns the lambda into a function pointer, from which AsProc can
                // deduce its type. An empty routine will do, as the scripts are loaded and not
                // run.
                entries[way].routine = AsProc(+[] {});
            }
            entries[0].resultType = code;
            entries[1].resultType = kNone;
            entries[1].parameterCount = 1;
            entries[1].parameters = &argument;
            entries[2].resultType = kLong;
            entries[2].parameterCount = 1;
            entries[2].parameters = &resultArgument;
            const MOXTYPE owner = isMember ? sheet : MOX_GLOBAL_PROCEDURES;
            std::array<int, 3> outcome{};
            // One call for each entry, so that the refusal of one way cannot hide the outcome of
            // the other two.
            for (int way = 0; way < 3; ++way) {
                outcome[way] = Code(MOXREGISTERMETHOD(instance(), owner, 1, &entries[way], nullptr));
            }
            // The expectations after the loops are about members; the round of global procedures
            // is judged by the loader checks alone.
            if (isMember) outcomes[code] = outcome;
            // `o` is not set to any object, which is enough for a script that is merely compiled
            // and loaded.
            const std::string prefix = isMember ? "Dim o As Sheet\nDim v\n" : "Dim v\n";
            const std::string callee = isMember ? "o." : "";
            EXPECT_TRUE(outcome[0] != 0 || loads(InMain(prefix + "v = " + callee + names[0] + "()")));
            EXPECT_TRUE(outcome[1] != 0 || loads(InMain(prefix + callee + names[1] + " v")));
            EXPECT_TRUE(outcome[2] != 0 || loads(InMain(prefix + "v = " + callee + names[2] + "()")));
        }
    }
    using Outcomes = std::array<int, 3>;
    EXPECT_EQ(outcomes[MOX_TYPE_LONG], (Outcomes{0, 0, 0}));
    EXPECT_EQ(outcomes[MOX_TYPE_VARIANT], (Outcomes{0, 0, 0}));
    EXPECT_EQ(outcomes[MOX_TYPE_NO_VALUE][0], 0);
    EXPECT_EQ(outcomes[MOX_TYPE_CONTEXT], (Outcomes{63250, 0, 63250}));
    EXPECT_EQ(outcomes[12], (Outcomes{63250, 63250, 63250}));
    EXPECT_EQ(outcomes[14], (Outcomes{63250, 63250, 63250}));
    // The value types in each of the three ways, as procedures and as members, less what cannot be converted.
    EXPECT_GT(loaded, 40) << loaded;
}

TEST_F(Registration, ConstantsKeepACopyOfTheirValue) {
    const int16_t small = -3;
    const double half = 0.5;
    StringDescr text = MOXCREATESZDESCR(thread(), "text");
    MOX_TAGVARIANT variant{};
    variant.type = MOX_VT_STRING;
    variant.value.string = MOXALLOCSTRING("variant");
    EXPECT_EQ(MOXREGISTERCONST(instance(), "Small", kInteger, MOX_SCOPE_GLOBAL, &small), 0);
    EXPECT_EQ(MOXREGISTERCONST(instance(), "Half", MOX_TYPE_DOUBLE, MOX_SCOPE_MODULE, &half), 0);
    EXPECT_EQ(MOXREGISTERCONST(instance(), "Words", kString, MOX_SCOPE_GLOBAL, &text), 0);
    EXPECT_EQ(MOXREGISTERCONST(instance(), "Either", MOX_TYPE_VARIANT, MOX_SCOPE_MODULE, &variant), 0);
    // The host's own strings go before any script runs. The text printed below can then come from
    // nothing but the copies made at registration.
    MOXFREEDESCR(&text);
    MOXVARIANTCLEAR(&variant);
    // The second pass shows that the constants outlast one compile and one run.
    for (int pass = 0; pass < 2; ++pass) {
        // A script's Const may be built from host constants, so their values are known while it
        // compiles: -3 * 0.5 = -1.5.
        EXPECT_EQ(runMain("Const Folded = Small * Half\nPrint Folded & Words & Either"), "-1.5textvariant\n");
    }

    // Neither another case nor another scope makes it a new name.
    EXPECT_EQ(Code(MOXREGISTERCONST(instance(), "SMALL", kInteger, MOX_SCOPE_MODULE, &small)), 63426);
    EXPECT_EQ(Code(MOXREGISTERCONST(instance(), "C", MOX_MAKE_TYPE(MOX_TYPE_CLASS_OBJECT, 3), 1, &small)), 63060);
    EXPECT_EQ(Code(MOXREGISTERCONST(instance(), "C", kInteger, 4, &small)), 63059);
    // Compared without Code, which would turn this -1 into 65535.
    EXPECT_EQ(MOXREGISTERCONST(instance(), "C", kNone, MOX_SCOPE_MODULE, &small), -1);
}

// A host may spell a name in UTF-8 or in the code page: it is one name, in scripts of either encoding.
TEST_F(Registration, NamesInUtf8AreThoseOfTheCodePage) {
    const int16_t small = -3;
    ASSERT_EQ(MOXREGISTERCONST(instance(), "Straßmann", kInteger, MOX_SCOPE_GLOBAL, &small), 0);
    ASSERT_EQ(MOXREGISTERVAR(instance(), "z\xE4hler", kLong, MOX_SCOPE_GLOBAL), 0);
    // The same two names again, each in the encoding that its first registration did not use and
    // in the other case. Both must be found to be duplicates.
    EXPECT_EQ(Code(MOXREGISTERCONST(instance(), "STRA\xDFMANN", kInteger, MOX_SCOPE_GLOBAL, &small)), 63426);
    EXPECT_EQ(Code(MOXREGISTERVAR(instance(), "ZÄHLER", kLong, MOX_SCOPE_GLOBAL)), 63426);

    // -3 + 1 = -2. Printed as a number it has no leading blank, because of the sign, but keeps the
    // trailing one.
    EXPECT_EQ(runMain("ZÄHLER = straßmann + 1: Print zähler"), "-2 \n");
    // A script in the code page prints to the host in UTF-8.
    EXPECT_EQ(runMain("Z\xC4HLER = STRA\xDFMANN + 2: Print z\xE4hler & \"\xE9\""), "-1\xC3\xA9\n");

    // Parameter names are matched across encodings too: the UTF-8 script gives 9 - 1 = 8 and the
    // one in the code page 9 - 2 = 7.
    ASSERT_EQ(addProcedure("Länge\nmaß\nzuschlag", {kInteger, kInteger | kByVal, kInteger | kByVal}, Difference), 0);
    EXPECT_EQ(runMain("Print LÄNGE(zuschlag:=1, MAß:=9) & \"\""), "8\n");
    EXPECT_EQ(runMain("Print l\xE4nge(ma\xDF:=9, Zuschlag:=2) & \"\xE9\""), "7\xC3\xA9\n");
}

// Every call that takes a name from the host takes it in UTF-8 as the same name in the code page, which is how the
// script below (in the code page) and the module it calls (compiled from UTF-8) spell theirs.
TEST_F(Registration, EveryNameAHostGivesIsTakenInUtf8) {
    ASSERT_EQ(compile("Function Größer%(n%)\nGrößer = 2 * n\nEnd Function\n", "", nullptr, "other.mxe").status, 0);
    const MOXTYPE types[] = {kInteger, kInteger};
    // The alias names the function in the other module, while "Zweifach" is what scripts call it.
    // The next registration has no alias, so its own name has to be found there.
    ASSERT_EQ(MOXREGISTERDLLPROCEX2(instance(), MOX_PROC_SCRIPT, "Zweifach", 1, types, "other.mxe", 0, "GRÖßER"), 0);
    ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), MOX_PROC_SCRIPT, "größer", 1, types, "other.mxe", 0), 0);
    const MOXTYPE record = addRecord("Maß", {{"Länge", kInteger, 0}});
    ASSERT_EQ(FailureOf(record), 0);
    const MOXTYPE piece =
        MOXREGISTERCLASS(instance(), "Stück", 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(FailureOf(piece), 0);
    // The literal is split because a hex escape takes in every hex digit that follows: "\xDCCK"
    // would swallow the C. The script below is split for the same reason.
    EXPECT_EQ(MOXGETCLASS(instance(),
                          "ST\xDC"
                          "CK"),
              piece);
    MOXTYPE located = 0;
    EXPECT_EQ(MOXLOCATETYPE(instance(), "MAß", &located), 0);
    EXPECT_EQ(located, record);

    // With m.länge = 3 the three calls give 2 * 3 = 6, 2 * 4 = 8 and 2 * 5 = 10, printed without
    // gaps as 6810. They reach the one function by its own name, by the host's alias and by the
    // script's Declare.
    EXPECT_EQ(run("Declare Function Doppelt% BasicLib \"other.mxe\" Alias \"Größer\" (n%)\n"
                  "Sub Main\n    Dim m As MA\xDF, s As St\xFC"
                  "ck\n    m.l\xE4nge = 3\n"
                  "    Print Gr\xD6\xDF"
                  "er(m.L\xC4NGE) & Zweifach(4) & Doppelt(5)\nEnd Sub\n"),
              "6810\n");

    HMOXMODULE module = 0;
    ASSERT_EQ(MOXLOAD(instance(), "other.mxe", &module), 0);
    // Starts at -1 so that the expected index 0 must have been written by the call.
    int16_t index = -1;
    EXPECT_EQ(MOXFINDPROC(instance(), module, "GRÖßER", &index), 0);
    EXPECT_EQ(index, 0);

    ASSERT_EQ(MOXREGISTERVAR(instance(), "Z\xC4HLER", kLong, MOX_SCOPE_GLOBAL), 0);
    EXPECT_EQ(MOXUNREGISTERVARFUNC(instance(), "zähler"), 0);
    // Succeeds only if the line before removed the variable that was registered in the code page;
    // otherwise the name would still be taken.
    EXPECT_EQ(MOXREGISTERVAR(instance(), "Zähler", kLong, MOX_SCOPE_GLOBAL), 0);
    EXPECT_EQ(MOXUNREGISTERTYPE(instance(), "maß"), 0);
}

TEST_F(Registration, VariablesAreGlobalOrEachModulesOwn) {
    // Pairs of a lower and an upper bound, one pair for each dimension: 1 to 2 and -1 to 5.
    // `totals` has one dimension and so uses the first pair alone.
    const int16_t bounds[] = {1, 2, -1, 5};
    ASSERT_EQ(MOXREGISTERVAR(instance(), "everyones", kLong, MOX_SCOPE_GLOBAL), 0);
    ASSERT_EQ(MOXREGISTERVAR(instance(), "own", kLong, MOX_SCOPE_MODULE), 0);
    ASSERT_EQ(MOXREGISTERVARARRAY(instance(), "grid", kString | MOX_TYPE_ARRAY, MOX_SCOPE_MODULE, 2, bounds), 0);
    ASSERT_EQ(MOXREGISTERVARARRAY(instance(), "totals", kLong | MOX_TYPE_ARRAY, MOX_SCOPE_GLOBAL, 1, bounds), 0);
    const std::string count =
        "everyones = everyones + 1: own = own + 1: grid(2, -1) = \"g\": totals(2) = totals(2) + 1\n"
        "Print everyones & own & grid(2, -1) & UBound(grid, 2) & totals(2)";
    EXPECT_EQ(runMain(count), "11g51\n");
    // The globals go on counting, everyones to 2 and totals(2) to 2, while `own` starts afresh and
    // is 1 again.
    EXPECT_EQ(runMain(count), "21g52\n");

    // The first ReDim of one script does not bind the next script.
    ASSERT_EQ(MOXREGISTERVAR(instance(), "list", kLong | MOX_TYPE_DYNAMIC_ARRAY, MOX_SCOPE_MODULE), 0);
    EXPECT_EQ(runMain("ReDim list(3)\nPrint UBound(list) & \"\""), "3\n");
    EXPECT_EQ(runMain("ReDim list(3, 4)\nPrint UBound(list, 2) & \"\""), "4\n");

    ASSERT_EQ(MOXREGISTERVAR(instance(), "today", MOX_TYPE_DATE, MOX_SCOPE_MODULE), 0);
    // A host variable can also be the counter of a loop, here one whose type is a date.
    EXPECT_EQ(runMain("For today = 10 To 14 Step 2\nPrint CDbl(today) & \"\"\nNext"), "10\n12\n14\n");
}

// A host that hands over a copy of a value whose text it has freed since: the Global reads nothing of that text.
// A routine gets a record parameter as a pointer to the script's packed record, and changes its fields in place.
TEST_F(Registration, ARecordParameterIsThePackedRecordItself) {
#pragma pack(push, 1)
    // Must match the script's record byte for byte: 4 for x, 2 for y and 8 for the string
    // descriptor make the 14 that Len prints.
    struct Point {
        int32_t x;
        int16_t y;
        StringDescr name;
    };
#pragma pack(pop)
    // The offsets are all 0 because they do not count without MOX_RECORD_OFFSETS. The size does,
    // and has to be that of the packed struct.
    const MOXTYPE point =
        addRecord("Point", {{"x", kLong, 0}, {"y", kInteger, 0}, {"name", kString, 0}}, sizeof(Point), MOX_RECORD_SIZE);
    const auto move = [](Point* p) {
        HMOXTHREAD thread = nullptr;
        MOXGETCURRENTTHREAD(&thread);
        int32_t x;
        // Copying by bytes makes no assumption about the alignment of a field in a packed record.
        std::memcpy(&x, &p->x, sizeof x);
        x += p->y;
        std::memcpy(&p->x, &x, sizeof x);
        // The text belongs to the engine, so it is replaced through the engine's call and not by
        // writing to the descriptor. The length is given, so no terminator is needed.
        MOXSETSTRINGDESCR(thread, &p->name, "moved", 5);
    };
    // `point` carries no kByVal, so the routine works on the script's own p: x becomes 40 + 2 =
    // 42.
    ASSERT_EQ(addProcedure("Move", {MOX_TYPE_NO_VALUE, point}, +move), 0);
    EXPECT_EQ(
        runMain("Dim p As Point\np.x = 40: p.y = 2: p.name = \"here\"\nMove p\nPrint p.x & \" \" & p.name & Len(p)"),
        "42 moved14\n");
}

TEST_F(Registration, AGlobalTakesTextThatIsFreeAlreadyForEmpty) {
    MOX_TAGVARIANT variant{};
    variant.type = MOX_VT_STRING;
    variant.value.string = MOXALLOCSTRING("freed variant");
    // The copy shares the string handle with `variant`, so clearing the original leaves it
    // referring to text that is gone. `staleText` comes about in the same way.
    const MOX_TAGVARIANT staleVariant = variant;
    MOXVARIANTCLEAR(&variant);
    StringDescr text = MOXCREATESZDESCR(thread(), "freed text");
    const StringDescr staleText = text;
    MOXFREEDESCR(&text);

    ASSERT_EQ(MOXCREATEGLOBAL(instance(), "Note", MOX_TYPE_VARIANT, &staleVariant, 0), 0);
    ASSERT_EQ(MOXCREATEGLOBAL(instance(), "Title", kString, &staleText, 0), 0);
    // Note keeps its type, 8 for a string, and has empty text; Title is empty as well.
    EXPECT_EQ(run("Global Note As Variant, Title As String\n" +
                  InMain("Print VarType(Note); \"[\" & Note & \"][\" & Title & \"]\"")),
              " 8 [][]\n");
}

TEST_F(Registration, FaultyVariablesAreRefused) {
    const int16_t fine[] = {0, 1}, backwards[] = {1, 0}, huge[] = {-32768, 32767};
    // All calls use the name "a". That works because a refused registration does not take the
    // name; the first accepted one does, and the call after it fails as a duplicate.
    const auto add = [&](MOXTYPE flags, int16_t dimensions, const int16_t* bounds) {
        return Code(MOXREGISTERVARARRAY(instance(), "a", kLong | flags, MOX_SCOPE_MODULE, dimensions, bounds));
    };
    EXPECT_EQ(add(0, 1, fine), 63170);
    EXPECT_EQ(add(MOX_TYPE_DYNAMIC_ARRAY, 1, fine), 63172);
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 0, fine), 63172);
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 1, nullptr), 63173);
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 1, backwards), 63172);
    // -32768 to 32767 are 65536 elements, which at 4 bytes each come to 262144 bytes.
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 1, huge), 63168);
    EXPECT_EQ(Code(MOXREGISTERVAR(instance(), "a", kLong | MOX_TYPE_ARRAY, MOX_SCOPE_MODULE)), 63171);
    EXPECT_EQ(Code(MOXREGISTERVAR(instance(), "a", MOX_MAKE_TYPE(MOX_TYPE_RECORD, 999), MOX_SCOPE_MODULE)), 63250);
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 1, fine), 0);
    EXPECT_EQ(add(MOX_TYPE_ARRAY, 1, fine), 63426);
}

TEST_F(Registration, RecordsMayHaveTheHostsLayout) {
    struct Entry {
        int16_t tag;
        int32_t amount;
    };
    // The compiler aligns `amount`, usually at 4, which makes the struct 8 bytes long, where a
    // packed record would have 6. Offsets and size are therefore both taken from the struct
    // itself.
    const MOXTYPE entry = addRecord("Entry", {{"tag", kInteger, 0}, {"amount", kLong, offsetof(Entry, amount)}},
                                    sizeof(Entry), MOX_RECORD_OFFSETS | MOX_RECORD_SIZE);
    addProcedure(
        "Total", {kLong, entry}, +[](const Entry* given) -> int32_t { return given->tag + given->amount; });
    const MOX_TYPEFIELD loose[] = {{"a", kInteger, 100}};
    MOXREGISTERTYPE(instance(), "Loose", 1, loose);
    // 70000 does not fit into 16 bits, so the total of 70001 is right only if the whole Long is
    // read at the host's offset.
    EXPECT_EQ(runMain("Dim e As Entry, l As Loose\ne.tag = 1: e.amount = 70000\n"
                      "Print Total(e) & \" \" & Len(e) & \" \" & Len(l)"),
              "70001 8 4095\n");

    EXPECT_EQ(FailureOf(addRecord("ENTRY", {})), 63413);
    EXPECT_EQ(FailureOf(addRecord("T", {{"a", kLong, 0}, {"A", kLong, 0}})), 63412);
    // The one field needs 4 bytes, so a record of 3 cannot hold it.
    EXPECT_EQ(FailureOf(addRecord("T", {{"a", kLong, 0}}, 3, MOX_RECORD_SIZE)), 63119);
    // A Long at 4092 would end at 4096, which is more than a record may have.
    EXPECT_EQ(FailureOf(addRecord("T", {{"a", kLong, 4092}}, 0, MOX_RECORD_OFFSETS)), 63119);
    // Fields that overlap, as a union's would, could not be copied.
    EXPECT_EQ(FailureOf(addRecord("T", {{"a", kLong, 0}, {"b", kString, 2}}, 0, MOX_RECORD_OFFSETS)), 63119);
    // `c` takes bytes 3 and 4, and byte 4 is the first of `a`. In the next case it takes 2 and 3,
    // which just fits. Both list the fields out of the order of their offsets, which is allowed.
    EXPECT_EQ(
        FailureOf(addRecord("T", {{"a", kLong, 4}, {"b", kInteger, 0}, {"c", kInteger, 3}}, 0, MOX_RECORD_OFFSETS)),
        63119);
    EXPECT_EQ(
        FailureOf(addRecord("U", {{"a", kLong, 4}, {"b", kInteger, 0}, {"c", kInteger, 2}}, 0, MOX_RECORD_OFFSETS)), 0);
    EXPECT_EQ(FailureOf(MOXREGISTERTYPE(instance(), "T", 1, nullptr)), 5);
    // A record without fields is accepted, and the name T is still free after all the refusals.
    EXPECT_EQ(FailureOf(addRecord("T", {})), 0);
}

TEST_F(Registration, TheInitCallbackRegistersForOneCompile) {
    // Runs during the compile. What it registers ends with that compile, so the script that
    // follows without the callback knows neither Pair nor `given`.
    const auto onInit = [] {
        const MOX_TYPEFIELD fields[] = {{"x", kLong, 0}};
        const MOXTYPE local = MOXREGISTERTYPEEX(CurrentInstance(), "Pair", 1, fields, 4, 0, MOX_RECORD_SIZE);
        EXPECT_EQ(MOXREGISTERVAR(CurrentInstance(), "given", local, MOX_SCOPE_MODULE), 0);
        const MOX_DIALOGFIELD lasting[] = {{"x", local}};
        // A dialog may not have a field of a type that lasts for this one compile.
        EXPECT_EQ(Code(MOXREGISTERAPPDIALOGBOX(CurrentInstance(), "Lasting", 1, lasting, 1)), 63043);
    };
    EXPECT_EQ(run(InMain("Dim p As Pair\np.x = 4\ngiven = p\nPrint given.x & \"\""), "-X", onInit), "4\n");
    EXPECT_EQ(compile(InMain("Dim p As Pair\ngiven = 1"), "-X").summary(), "63411@2 63423@3");
}

TEST_F(Registration, AResolverRegistersNamesInTheMiddleOfAType) {
    const MOXRESOLVERPROC resolver = [](const char* name, int16_t what, MOX_HCONTEXT) -> int16_t {
        // Takes on just the names of types that begin with "Late" and leaves every other request
        // to the compiler's usual handling.
        if (what != MOX_RESOLVE_TYPE || std::strncmp(name, "Late", 4) != 0) return MOX_NAME_UNKNOWN;
        events += name;
        const MOX_TYPEFIELD fields[] = {{"x", kInteger, 0}};
        // Registers while the compiler is still in the middle of the fields of T. T must come out
        // whole all the same: 8 bytes for the Double and 2 for the late record make 10.
        MOXREGISTERTYPEEX(CurrentInstance(), name, 1, fields, 2, 0, MOX_RECORD_SIZE);
        return MOX_NAME_FOUND;
    };
    const MOXCALLBACKENTRY entry{MOX_CALLBACK_RESOLVE_NAME, AsProc(resolver)};
    MOXREGISTERCALLBACKS(instance(), 1, &entry);
    const auto sizeWith = [&](const std::string& type) {
        return run("Type T\na As Double\nb As " + type + "\nEnd Type\n" + InMain("Dim v As T\nPrint Len(v) & \"\""));
    };
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(sizeWith("LateA"), "10\n");
    // From here on, what a resolver registers is good for one compile. LateA was asked for once in
    // two passes and LateB is asked for in both, which gives the order of names expected at the
    // end.
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_LOCAL_RESOLVERS);
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(sizeWith("LateB"), "10\n");
    EXPECT_EQ(events, "LateALateBLateB");
}

/// A data type whose value is the number of an entry of `cells`.
class DataType : public Registration {
protected:
    // The base constructor has emptied `library` before this one fills it. lastCell is not reset,
    // so cell numbers do not repeat from one test to the next.
    DataType() {
        cells.clear();
        library = {{"life", AsProc(Lifetime)},
                   {"#2", AsProc(Read)},
                   {"#3", AsProc(Write)},
                   {"assign", AsProc(Assign)},
                   {"#5", AsProc(Scaled)}};
    }

    // Registers a type with the given members and one method, Scaled. The method's first parameter
    // is the value before the dot, so "by" names the second. The 7 is handed to Lifetime as its
    // argument and becomes the content of each new cell.
    MOXTYPE addCell(const char* name, std::initializer_list<MOX_ADTMEMBER> members) {
        static constexpr MOXTYPE kScaledTypes[] = {kLong, kLong | kByVal, kLong | kByVal};
        static constexpr MOX_ADTMETHOD kMethods[] = {{"Scaled\nby", 0, 2, kScaledTypes, 5}};
        const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
        return MOXREGISTERADT(instance(), name, 7, static_cast<int16_t>(members.size()), members.begin(), 1, kMethods,
                              0, &routines);
    }

    static int16_t Lifetime(int16_t action, _TAGMOX_HADT* value, int32_t argument) {
        // `*value` is what the script holds from now on: the number of the cell, not its content.
        if ((action & MOX_ADT_CREATE) != 0) cells[*value = ++lastCell] = argument;
        // erase returns how many cells it removed. A proper end logs "1", while a cell that had
        // already gone or never existed would log "0".
        if ((action & MOX_ADT_DESTROY) != 0) events += std::to_string(cells.erase(*value));
        return 0;
    }
    // The number given for a member at registration comes back here and is added on reading and
    // taken off on writing, so two members can be two views of one cell. at() throws for an
    // unknown cell instead of creating it.
    static void Read(_TAGMOX_HADT* value, int16_t member, int32_t* result) { *result = cells.at(*value) + member; }
    static void Write(_TAGMOX_HADT* value, int16_t member, int32_t* given) { cells.at(*value) = *given - member; }
    // Copies the content and leaves the numbers alone, so both values keep a cell of their own and
    // each can be destroyed once.
    static void Assign(_TAGMOX_HADT* destination, _TAGMOX_HADT* source) { cells.at(*destination) = cells.at(*source); }
    static int32_t Scaled(_TAGMOX_HADT* value, int32_t factor) { return cells.at(*value) * factor; }

    static inline std::map<_TAGMOX_HADT, int32_t> cells;
    static inline _TAGMOX_HADT lastCell = 0;
};

TEST_F(DataType, ItsRoutinesServeTheScript) {
    ASSERT_EQ(FailureOf(addCell("Cell", {{"amount", kLong, 0}, {"plusTen", kLong, 10}})), 0);
    // Both cells start at 7, and plusTen reads 7 + 10 = 17. Writing 15 to it stores 5, which `b =
    // a` copies. Setting a.amount to 1 leaves b alone, so Scaled gives 5 * 3 = 15.
    EXPECT_EQ(runMain("Dim a As Cell, b As Cell\nPrint a.amount & \" \" & a.plusTen\n"
                      "a.plusTen = 15\nb = a\na.amount = 1\nPrint a.amount & \" \" & b.Scaled(by:=3)"),
              "7 17\n1 15\n");
    // One "1" for a and one for b: each was destroyed exactly once when the script ended.
    EXPECT_EQ(events, "11");
    EXPECT_TRUE(cells.empty());
}

/// The methods of a data type are callables too: what registration takes of them, the loader takes.
TEST_F(DataType, MethodTypesThatNoValueHasAreRefused) {
    constexpr int kBadModule = 64523;
    int loaded = 0;
    const auto loads = [&](const std::string& source) {
        if (compile(source).status != 0) return true;
        HMOXMODULE module = 0;
        const MOXSTATUS status = MOXLOAD(instance(), kModuleFile, &module);
        if (status == 0) MOXUNLOAD(instance(), module);
        loaded += status == 0;
        return Code(status) != kBadModule;
    };
    const MOX_ADTROUTINES routines{"cells", "life", MOX_ORDINAL(2), MOX_ORDINAL(3), "assign"};
    std::map<unsigned, std::pair<int, int>> outcomes;  // by code: as a result, as a parameter
    for (unsigned code = 0; code <= 0x22FF; ++code) {
        if ((code & ~0x22FFu) != 0) continue;
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // The value itself has to be the first parameter of a method, so the code under test
        // stands either before it, as the result, or after it.
        const MOXTYPE asResult[] = {code, MOX_TYPE_ADT_VALUE};
        const MOXTYPE asParameter[] = {kNone, MOX_TYPE_ADT_VALUE, code};
        const MOX_ADTMETHOD results[] = {{"R", 0, 1, asResult, 5}};
        const MOX_ADTMETHOD parameters[] = {{"A", 0, 2, asParameter, 5}};
        const std::string names[] = {"R" + std::to_string(code), "A" + std::to_string(code)};
        // Each code gets types of its own, without members, as the method is registered together
        // with its type.
        const int result =
            FailureOf(MOXREGISTERADT(instance(), names[0].c_str(), 7, 0, nullptr, 1, results, 0, &routines));
        const int parameter =
            FailureOf(MOXREGISTERADT(instance(), names[1].c_str(), 7, 0, nullptr, 1, parameters, 0, &routines));
        outcomes[code] = {result, parameter};
        EXPECT_TRUE(result != 0 || loads(InMain("Dim c As " + names[0] + "\nDim v\nv = c.R()")));
        EXPECT_TRUE(parameter != 0 || loads(InMain("Dim c As " + names[1] + "\nDim v\nc.A v")));
    }
    EXPECT_EQ(outcomes[MOX_TYPE_LONG], std::pair(0, 0));
    EXPECT_EQ(outcomes[12], std::pair(63250, 63250));
    EXPECT_EQ(outcomes[MOX_TYPE_CONTEXT], std::pair(63250, 0));
    EXPECT_GT(loaded, 15) << loaded;
}

TEST_F(DataType, ValuesAndMembersArePassedAndReturned) {
    const MOXTYPE cell = addCell("Cell", {{"amount", kLong, 0}});
    // Makes a cell outside Lifetime and returns its number. MOX_PROC_NEW_VALUE hands it to the
    // script, which then has to destroy it.
    const auto make = [](int32_t amount) {
        cells[++lastCell] = amount;
        return lastCell;
    };
    addProcedure("NewCell", {cell | kByVal, kLong | kByVal}, +make, MOX_PROC_NEW_VALUE);
    addProcedure(
        "Peek", {kLong, cell}, +[](_TAGMOX_HADT* value) { return cells.at(*value); });
    // Fill copies 40 into `kept`. AddOne gets c.amount by reference, though it is reached through
    // Read and Write, so 41 has to be written back. The others read temporary values: 2, 3 * 3 = 9
    // and 4.
    EXPECT_EQ(run(R"(
Dim kept As Cell
Sub AddOne(n As Long)
    n = n + 1
End Sub
Sub Fill(c As Cell)
    c = NewCell(40)
    AddOne c.amount
End Sub
Sub Main
    Fill kept
    Print Peek(kept) & " " & NewCell(2).amount & " " & NewCell(3).Scaled(3) & " " & Peek(NewCell(4))
End Sub
)"),
              "41 2 9 4\n");
    // Five cells end: `kept` and the four that NewCell made.
    EXPECT_EQ(events, "11111");
}

TEST_F(DataType, AGlobalOutlivesItsModuleAndEndsWhenItIsFreed) {
    addCell("Cell", {{"amount", kLong, 0}});
    const std::string script =
        "Global tally As Cell\n" + InMain("tally.amount = tally.amount + 1\nPrint tally.amount & \"\"");
    // The cell starts at 7, so the first run prints 8. The second run finds the same cell and
    // prints 9, and nothing is destroyed until the host frees the global.
    EXPECT_EQ(run(script), "8\n");
    EXPECT_EQ(run(script), "9\n");
    EXPECT_EQ(events, "");
    EXPECT_EQ(MOXFREEGLOBAL(instance(), "tally"), 0);
    EXPECT_EQ(events, "1");
}

TEST_F(DataType, ItIsNoMemberOrElement) {
    // A member may have the type that is being registered, although there is no type word for it
    // yet; MOX_TYPE_THIS_ADT stands for it.
    const MOXTYPE cell = addCell("Cell", {{"next", MOX_TYPE_THIS_ADT, 0}});
    EXPECT_EQ(compile("Type T\nc As Cell\nEnd Type\nDim a(2) As Cell\n").summary(), "63111@2 63167@4");
    EXPECT_EQ(FailureOf(addRecord("T", {{"c", cell, 0}})), 63111);
    EXPECT_EQ(FailureOf(addCell("cell", {})), 63413);
    EXPECT_EQ(FailureOf(addCell("Other", {{"a", kLong, 0}, {"A", kLong, 1}})), 63412);

    int16_t number = 0;
    char text[128];
    // Reads the error of the most recent failure, so no other failing call may come between the
    // refused "Other" and this line.
    MOXGETINSTANCEERROR(instance(), &number, text, sizeof text);
    EXPECT_STREQ(text, "TYPE member 'A' redefinition");
}

TEST_F(DataType, TypesThatNoValueHasAreRefusedWhereverAValueIsKept) {
    // Hidden parameters, a Sub's result, the compiler's own slots, and codes that name nothing.
    constexpr MOXTYPE kNoValueCodes[] = {
        0,     MOX_TYPE_HIDDEN_CONSTANT, 2, 3, MOX_TYPE_NO_VALUE, 8, MOX_TYPE_CONTEXT, 10, 11, 12, 13, 14, 15, 0x0086,
        0x2201};
    // Tries one code in each place that keeps a value and returns the errors in that order. The
    // names are the same at every call, so a refused attempt that left one behind would make a
    // later one fail differently.
    const auto registerAll = [&](MOXTYPE code) {
        const int16_t bounds[] = {0, 3};
        // A good field comes before the one under test, so that the refusal comes when part of the
        // dialog has already been read.
        const MOX_DIALOGFIELD fields[] = {{"a", kLong}, {"b", code}};
        return std::vector<int>{
            Code(MOXREGISTERVAR(instance(), "taken", code, MOX_SCOPE_MODULE)),
            Code(MOXREGISTERVAR(instance(), "takenList", code | MOX_TYPE_DYNAMIC_ARRAY, MOX_SCOPE_GLOBAL)),
            Code(MOXREGISTERVARARRAY(instance(), "takenArray", code | MOX_TYPE_ARRAY, MOX_SCOPE_MODULE, 1, bounds)),
            FailureOf(addRecord("TakenRecord", {{"a", kLong, 0}, {"b", code, 4}}, 0, MOX_RECORD_OFFSETS)),
            Code(MOXREGISTERAPPDIALOGBOX(instance(), "TakenDialog", 2, fields, 1)),
            FailureOf(addCell("TakenCell", {{"a", kLong, 0}, {"b", code, 1}})),
        };
    };
    for (const MOXTYPE code : kNoValueCodes) {
        SCOPED_TRACE(code);
        EXPECT_THAT(registerAll(code), testing::Each(63250));
    }
    // Nothing of the refused calls stayed behind.
    EXPECT_THAT(registerAll(kInteger), testing::Each(0));
}

TEST_F(Registration, AStoreOfATypeWithoutOneIsACompileError) {
    // What registration refuses may still reach the compiler through a symbol of the engine's own.
    Instance& owner = *static_cast<Instance*>(instance());
    auto symbol = std::make_unique<moxVarSymbol>(owner, /*permanent=*/true, "anything");
    symbol->type = TypeCode::Any;
    symbol->scope = SymbolScope::Module;
    symbol->flags = var_flag::kRegistered;
    owner.names.proceduresFor(true).insert(std::move(symbol));
    EXPECT_EQ(compile(InMain("For i = 1 To 3\nanything = i\nNext")).summary(), "63250@3");
}

TEST_F(Registration, ApplicationDialogsAreServedByTheHostsRoutines) {
    // The engine fills and reads this struct as the script's record, so it has to be packed: 2 + 4
    // = 6 bytes, as Len shows.
    struct KX_PACKED Margins {
        int16_t left;
        int32_t top;
    };
    const MOX_DIALOGFIELD fields[] = {{"left", kInteger}, {"top", kLong}, {"TOP", kLong}};
    // The third field repeats "top" in another case. The next call passes the same array with a
    // count of 2 and so leaves it out.
    EXPECT_EQ(Code(MOXREGISTERAPPDIALOGBOX(instance(), "Margins", 3, fields, 300)), 63264);
    ASSERT_EQ(MOXREGISTERAPPDIALOGBOX(instance(), "Margins", 2, fields, 300), 0);
    // The dialog's type is known, but none of the routines that serve it is registered yet.
    EXPECT_EQ(compile(InMain("Dim m As Margins\nDialog m")).summary(), "63195@3");
    EXPECT_EQ(compile("Sub Margins\nEnd Sub\n").summary(), "63128@1");

    // The type list names the result alone. The engine itself passes the dialog's number and the
    // record, so the routines take two arguments that no list mentions.
    addProcedure(
        "_Display", {kInteger}, +[](int16_t dialog, Margins* values) {
            // Adding the dialog's number, 300, shows that it arrives and that changes to the
            // record reach the script.
            values->top += dialog;
            return values->left;
        });
    addProcedure(
        "_GetCurValues", {kNone}, +[](int16_t, Margins* values) {
            *values = {1, 2};
        });
    addProcedure(
        "_GetDefaultValues", {kNone}, +[](int16_t, Margins* values) {
            *values = {5, 6};
        });
    addProcedure(
        "_SetValues", {kNone}, +[](int16_t, Margins* values) {
            events += std::to_string(values->left) + "," + std::to_string(values->top) + " ";
        });
    // GetCurValues gives {1, 2}. The Dialog statement raises top to 302 and the Dialog function to
    // 602, returning left, 1. `Margins m` sets the record as it stands, while `Margins .top = 9`
    // starts from the defaults {5, 6} and changes top alone.
    EXPECT_EQ(runMain("Dim m As Margins\nGetCurValues m\nDialog m\nPrint Dialog(m) & \" \" & m.top & \" \" & Len(m)\n"
                      "Margins m\nMargins .top = 9"),
              "1 602 6\n");
    EXPECT_EQ(events, "1,602 5,9 ");
}

TEST_F(Registration, MembersOfTheDefaultVariableNeedNoObject) {
    HostMethodEntry size{};
    size.name = "Size";
    size.invokeKind = MOX_INVOKE_GET;
    size.resultType = kInteger;
    size.routineKind = MOX_ROUTINE_ADDRESS;
    // The routine gets the pointer that the global holds, here the address of `sheet`.
    size.routine = AsProc(+[](const int16_t* object) { return *object; });
    const MOXTYPE type =
        MOXREGISTERCLASS(instance(), "Sheet", 1, 0, 0, nullptr, 1, &size, nullptr, nullptr, 0, nullptr, nullptr);
    // Static, because the fixture's instance, whose global points to it, outlives the body of the
    // test.
    static int16_t sheet = 12;
    void* object = &sheet;
    MOXREGISTERVAR(instance(), "Active", type, MOX_SCOPE_GLOBAL);
    MOXREGISTERVAR(instance(), "plain", kLong, MOX_SCOPE_GLOBAL);
    // The value of an object global is the pointer, so the call is given the address of `object`
    // and not that of `sheet`.
    ASSERT_EQ(MOXCREATEGLOBAL(instance(), "Active", type, &object, 0), 0);

    EXPECT_EQ(Code(MOXSETDEFAULTVARIABLE(instance(), "nobody")), 64491);
    // The name exists but is a Long, which has no members, so the error differs from that for an
    // unknown name.
    EXPECT_EQ(Code(MOXSETDEFAULTVARIABLE(instance(), "plain")), 63031);
    ASSERT_EQ(MOXSETDEFAULTVARIABLE(instance(), "active"), 0);
    EXPECT_EQ(runMain("Print \"[\" & Size & \"]\""), "[12]\n");
    // Null takes the default away again. Size is then an undeclared name like any other, and its
    // empty value prints nothing.
    ASSERT_EQ(MOXSETDEFAULTVARIABLE(instance(), nullptr), 0);
    EXPECT_EQ(runMain("Print \"[\" & Size & \"]\""), "[]\n");
}

}  // namespace
}  // namespace kx::test
