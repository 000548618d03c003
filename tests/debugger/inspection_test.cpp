// Breakpoints and the enumerations, as a debugger in the host's own process uses them.
#include <kx/debug.h>

#include <cstring>
#include <functional>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

// A module has only the variables that are used, in the order of their first use.
constexpr const char* kScript = R"(Type Pair
    first As Integer
    second As Long
End Type
Type Other
    inner As Pair
End Type
Global total As Long, kept As Pair
Const Limit = 9, Greeting = "hi"
Dim table(1 To 3, 1 To 4) As Integer, pairs(2) As Other, title As String
Function Leaf(n As Long, word As String) As Double
    Dim deepest As Integer
    deepest = 3: Leaf = 2.5
    ' a comment
    n = n + 1
End Function
Sub Middle(n As Long)
    Static visits As Integer
    Dim text As String
    visits = 1: text = "two"
    Print Leaf(n, text)
End Sub
Sub Main
    Dim count As Long
    count = 40: total = 5: table(2, 3) = 23: pairs(1).inner.first = Limit: title = "top": kept.first = Len(Greeting)
    Middle count
    Print count
End Sub
)";

// Copies bytes because a variable's address need not be aligned for T.
template <class T>
T ValueAt(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

// Runs a compiled script under a statement callback. load prepares the module, stops runs Main and
// calls a function at each breakpoint, and variables and find look at the paused thread from
// inside that function.
class InspectionTest : public EngineTest {
protected:
    void load(const char* source = kScript) {
        // The statement callback receives no user data, so the running fixture is found through
        // this static. A test that uses OnStatement has to call load first.
        current_ = this;
        ASSERT_EQ(compile(source).summary(), "");
        ASSERT_EQ(MOXLOAD(instance(), kModuleFile, &module), 0);
        MOXSETCALLBACK(instance(), OnStatement, 0);
    }

    MOXSTATUS set(int16_t slot, uint16_t line, uint16_t flags = MOX_BREAKPOINT_SET) {
        const BreakpointLocation location{module, line};
        return MOXSETBREAKPOINT(instance(), slot, &location, 0, flags);
    }

    /// The line of a slot's breakpoint, or the failure.
    int lineOf(int16_t slot) {
        BreakpointLocation location{};
        const MOXSTATUS status = MOXGETBREAKPOINT(instance(), slot, &location, 0);
        return status ? status : location.line;
    }

    /// Runs Main, and gives the lines at which it met a breakpoint.
    std::vector<int> stops(std::function<void()> look = [] {}) {
        std::vector<int> lines;
        // The closure refers to lines and look, which belong to this call, so it is good only
        // until MOXCALLPROC returns. The line is noted before look runs, so it is kept even if
        // look fails.
        onBreak_ = [&] {
            ThreadInfo info;
            MOXGETTHREADINFO(thread(), &info, sizeof info);
            lines.push_back(info.line);
            look();
        };
        int16_t main = 0;
        MOXFINDPROC(instance(), module, "Main", &main);
        // Swallows what the script prints.
        MOXSETUSERIOCALLBACK(instance(), [](const StringDescr*, StringDescr*) -> int16_t { return 0; });
        EXPECT_EQ(MOXCALLPROC(thread(), module, main, nullptr), 0);
        return lines;
    }

    // Comparing the stops with exactly one line also proves that look ran: a breakpoint that was
    // not met would give an empty list and fail, instead of silently skipping the checks.
    void atLine(uint16_t line, std::function<void()> look) {
        ASSERT_EQ(set(0, line), 0);
        EXPECT_EQ(stops(std::move(look)), std::vector<int>{line});
    }

    static std::string Shown(const VarInfo& info) {
        // Hidden variables, such as constants, are marked with a question mark: "Limit?=9".
        const std::string name = info.name + std::string{info.kind & MOX_VAR_HIDDEN ? "?" : ""};
        switch (info.type) {
            case MOX_TYPE_INTEGER: return name + '=' + std::to_string(ValueAt<int16_t>(info.value));
            case MOX_TYPE_LONG: return name + '=' + std::to_string(ValueAt<int32_t>(info.value));
            // to_string gives "2.500000"; three characters keep "2.5".
            case MOX_TYPE_DOUBLE: return name + '=' + std::to_string(ValueAt<double>(info.value)).substr(0, 3);
            case MOX_TYPE_STRING: return name + '=' + MOXDESCRTEXT(static_cast<StringDescr*>(info.value));
            default: return name;
        }
    }

    std::string variables(uint16_t flags, int16_t level = 0) {
        HMOXVARENUM cursor;
        // A failure becomes the returned text, so one comparison serves for lists and for error
        // codes.
        if (const MOXSTATUS status = MOXBEGINENUMVAR(thread(), module, flags, level, &cursor))
            return std::to_string(status);
        std::string all;
        VarInfo info;
        // A size one byte short must be refused without moving the cursor, since the loop below
        // still expects the first variable.
        EXPECT_EQ(MOXGETNEXTVAR(cursor, &info, sizeof info - 1), -1046);
        while (MOXGETNEXTVAR(cursor, &info, sizeof info) == 0) {
            // Variables of a procedure are prefixed with its name and call level, as in "Leaf3.n".
            // For module variables the name is empty and the prefix is left out.
            if (*info.procedureName) all += info.procedureName + std::to_string(info.callLevel) + '.';
            all += Shown(info) + ' ';
        }
        MOXENDENUMVAR(cursor);
        return all;
    }

    // Asks at level 0, the innermost call. The info starts zeroed, so a failed lookup yields a
    // null value.
    VarInfo find(const char* name, uint16_t flags) {
        VarInfo info{};
        EXPECT_EQ(MOXGETVARINFO(thread(), module, name, flags, 0, &info, sizeof info), 0) << name;
        return info;
    }

    HMOXMODULE module = 0;

private:
    static MOXSTATUS OnStatement(MOXSTATUS reason) {
        // Reasons other than a breakpoint go back unchanged. A breakpoint is answered with 0,
        // which lets the script run on to the next one.
        if (reason != MOX_BREAKPOINT) return reason;
        current_->onBreak_();
        return 0;
    }

    static inline InspectionTest* current_;
    // Set by stops; calling it while empty would throw.
    std::function<void()> onBreak_;
};

TEST_F(InspectionTest, BreakpointsLieOnStatements) {
    load();
    EXPECT_EQ(set(5, 14), MOX_NO_STATEMENT);
    EXPECT_EQ(set(5, 2, MOX_BREAKPOINT_NEXT_LINE), MOX_NO_STATEMENT) << "outside every procedure";
    EXPECT_EQ(set(100, 15), MOX_NO_SUCH_BREAKPOINT);
    EXPECT_EQ(set(0, 0, MOX_BREAKPOINT_CLEAR), MOX_NO_SUCH_BREAKPOINT);
    EXPECT_EQ(set(5, 14, MOX_BREAKPOINT_NEXT_LINE), 0);
    EXPECT_EQ(lineOf(5), 15);
    // Slot 2 lies below the highest slot set, 5, and reads as unused; slot 6 lies beyond it and
    // does not exist.
    EXPECT_EQ(lineOf(2), MOX_BREAKPOINT_UNUSED);
    EXPECT_EQ(lineOf(6), MOX_NO_SUCH_BREAKPOINT);
    EXPECT_EQ(stops(), std::vector{15});

    set(1, 15);
    set(5, 27);
    EXPECT_EQ(stops(), (std::vector{15, 27})) << "a statement keeps its breakpoint while any slot names it";
    set(1, 0, MOX_BREAKPOINT_CLEAR);
    EXPECT_EQ(stops(), std::vector{27});

    // Unloading the module takes its breakpoints along, and a new one cannot be set in it.
    ASSERT_EQ(MOXUNLOAD(instance(), module), 0);
    EXPECT_EQ(lineOf(0), MOX_NO_SUCH_BREAKPOINT);
    EXPECT_EQ(set(0, 15), -1053);
}

TEST_F(InspectionTest, FramesAndTheirVariablesEnumerate) {
    load();
    EXPECT_EQ(variables(MOX_VAR_LOCAL | MOX_VAR_MODULE), "table pairs title= ") << "an idle thread has no locals";
    atLine(15, [&] {
        HMOXFRAMEENUM cursor;
        ASSERT_EQ(MOXBEGINENUMCALLFRAME(thread(), &cursor), 0);
        std::string frames;
        // Frames come innermost first, and the level counts up from Main at 1, so Leaf has 3.
        for (CallFrameInfo frame; MOXGETNEXTCALLFRAME(cursor, &frame, sizeof frame) == 0;) {
            frames += std::to_string(frame.callLevel) + ' ' + frame.moduleName + '.' + frame.procedureName + ':' +
                      std::to_string(frame.line) + ' ';
        }
        MOXENDENUMCALLFRAME(cursor);
        EXPECT_EQ(frames, "3 script.Leaf:15 2 script.Middle:21 1 script.Main:26 ");

        constexpr uint16_t kOwn = MOX_VAR_PARAMETER | MOX_VAR_LOCAL;
        EXPECT_EQ(variables(kOwn), "Leaf3.Leaf=2.5 Leaf3.n=40 Leaf3.word=two Leaf3.deepest=3 ");
        EXPECT_EQ(variables(kOwn, 3), variables(kOwn));
        // Level 2 starts at Middle. Outer parameters add nothing, as Main has none, and its local
        // count would need the flag for outer locals.
        EXPECT_EQ(variables(kOwn | MOX_VAR_OUTER_PARAMETERS, 2), "Middle2.n=40 Middle2.visits=1 Middle2.text=two ");
        EXPECT_EQ(variables(MOX_VAR_LOCAL | MOX_VAR_OUTER_LOCALS),
                  "Leaf3.deepest=3 Middle2.visits=1 Middle2.text=two Main1.count=40 ");
        // Three calls are active, so level 4 fails.
        EXPECT_EQ(variables(kOwn, 4), "-1056");
        // Records and arrays such as kept and table show their name alone.
        EXPECT_EQ(variables(MOX_VAR_MODULE | MOX_VAR_DECLARED_GLOBAL), "table pairs title=top total=5 kept ");
        EXPECT_EQ(variables(MOX_VAR_MODULE | MOX_VAR_HIDDEN), "table Limit?=9 pairs title=top Greeting? ");
        const VarInfo greeting = find("Greeting", MOX_VAR_MODULE);
        EXPECT_EQ(greeting.type, MOX_MAKE_TYPE(MOX_TYPE_FIXED_STRING, 2));
        // A fixed string is read by the length in its type, 2 here, and not up to a terminator.
        EXPECT_EQ(std::string_view(static_cast<const char*>(greeting.value), 2), "hi");
        // The level is not checked when only globals are asked for.
        EXPECT_TRUE(variables(MOX_VAR_GLOBAL, 99).ends_with("total=5 kept "));

        VarInfo count;
        ASSERT_EQ(MOXGETVARINFO(thread(), module, "COUNT", kOwn, 1, &count, sizeof count), 0);
        // Main passes count to Middle and Middle passes its n to Leaf, both by reference, so all
        // three names share one address.
        EXPECT_EQ(find("n", kOwn).value, count.value) << "passed by reference, twice";
        EXPECT_EQ(MOXGETVARINFO(thread(), module, "total", kOwn, 0, &count, sizeof count), -1045);
        EXPECT_EQ(MOXGETVARINFOOBJECT(thread(), module, "n", kOwn, 0, &count, sizeof count, this), -2455);
    });
}

TEST_F(InspectionTest, AScriptCalledByNameKeepsItsBreakpointsButNotItsVariables) {
    // load is not used here, so current_ may not name this fixture; the test therefore installs a
    // callback of its own below, which answers 0 to everything.
    ASSERT_EQ(compile("Dim n\nSub Main\nn = 1\nEnd Sub\n", "", nullptr, "other.mxe").summary(), "");
    ASSERT_EQ(MOXLOAD(instance(), "other.mxe", &module), 0);
    ASSERT_EQ(set(0, 3), 0);
    MOXSETCALLBACK(
        instance(), [](MOXSTATUS) { return MOXSTATUS{0}; }, 0);
    folder.write(kSourceFile, InMain("Other"));
    // Answers every question of the compiler with an implicit call, so that the undeclared name
    // Other compiles as a call to the script of that name.
    const auto allowCall = [](auto...) -> int16_t { return MOX_IMPLICIT_CALL; };
    ASSERT_EQ(MOXCOMPILE(instance(), kSourceFile, kModuleFile, nullptr, allowCall, "", nullptr), 0);
    EXPECT_EQ(runModule(), "");
    // module still names other.mxe: its breakpoint outlives the run, but listing its variables
    // fails.
    EXPECT_EQ(lineOf(0), 3);
    EXPECT_EQ(variables(MOX_VAR_MODULE), "-1057");
}

// Names are kept in the code page, and found by either spelling, in any case.
TEST_F(InspectionTest, NamesAreFoundInUtf8OrInTheCodePage) {
    const char* script =
        "Type Maß\n    Länge As Integer\nEnd Type\n"
        "Dim maßstab As Maß, Grün As Integer\n"
        "Sub Main\n    maßstab.länge = Grün\nEnd Sub\n";
    load(script);
    // Grün comes first because the right side of the assignment is the first use. The names come
    // back in the code page, with ü as FC and ß as DF.
    EXPECT_EQ(variables(MOX_VAR_MODULE), "Gr\xFCn=0 ma\xDFstab ");
    const void* value = find("maßstab", MOX_VAR_MODULE).value;
    // Without this check, two failed lookups would both give null and compare equal in the loop
    // below.
    ASSERT_NE(value, nullptr);
    for (const char* name : {"MAßSTAB", "MA\xDFSTAB"}) EXPECT_EQ(find(name, MOX_VAR_MODULE).value, value) << name;
    int16_t index = -1;
    EXPECT_EQ(MOXFINDTYPE(instance(), module, MOX_VAR_MODULE, "MAß", &index), 0);
    EXPECT_EQ(MOXFINDTYPE(instance(), module, MOX_VAR_MODULE, "ma\xDF", &index), 0);
}

TEST_F(InspectionTest, TypesAndArraysEnumerate) {
    load();
    HMOXTYPEENUM cursor;
    ASSERT_EQ(MOXBEGINENUMTYPE(instance(), module, MOX_VAR_MODULE | MOX_VAR_GLOBAL, &cursor), 0);
    std::string types;
    TypeInfo type;
    while (MOXGETNEXTTYPE(cursor, &type, sizeof type) == 0)
        types += type.name + ('/' + std::to_string(type.origin) + '/' + std::to_string(type.memberCount) + ' ');
    MOXENDENUMTYPE(cursor);
    // Pair is listed twice, once from the module and once from the globals, because the global
    // kept has that type.
    EXPECT_EQ(types, "Pair/4/2 Other/4/1 Pair/8/2 ");

    int16_t index = -1;
    // Other is used by no global, so it is missing there; on the next line the local origin is
    // refused altogether, with another code.
    EXPECT_EQ(MOXFINDTYPE(instance(), module, MOX_VAR_GLOBAL, "other", &index), -1075);
    EXPECT_EQ(MOXFINDTYPE(instance(), module, MOX_VAR_LOCAL, "other", &index), -1055);
    ASSERT_EQ(MOXFINDTYPE(instance(), module, MOX_VAR_MODULE, "other", &index), 0);
    EXPECT_EQ(MOX_TYPE_NUMBER(find("pairs", MOX_VAR_MODULE).type), index);

    MemberInfo members[2];
    index = MOX_TYPE_NUMBER(find("kept", MOX_VAR_GLOBAL).type);
    EXPECT_EQ(MOXGETTYPEINFO(instance(), module, MOX_VAR_GLOBAL, 99, &type, sizeof type), -1075);
    // The size given must cover both members; one byte less is refused.
    EXPECT_EQ(MOXGETTYPEMEMBERS(instance(), module, MOX_VAR_GLOBAL, index, members, sizeof members - 1), -1073);
    ASSERT_EQ(MOXGETTYPEMEMBERS(instance(), module, MOX_VAR_GLOBAL, index, members, sizeof members), 0);
    EXPECT_STREQ(members[1].name, "second");
    // The braces copy the field, so the macro does not bind a reference to a member that may be
    // misaligned.
    EXPECT_EQ(MOXTYPE{members[1].type}, MOXTYPE{MOX_TYPE_LONG});
    // The Integer before it takes 2 bytes and no padding follows, although a Long has 4.
    EXPECT_EQ(int{members[1].offset}, 2);

    // Runs Main to the end without a breakpoint, so that table(2, 3) holds 23.
    stops();
    const auto* table = static_cast<MOX_TAGARRAY*>(find("table", MOX_VAR_MODULE).value);
    ArrayInfo array;
    MOX_TAGBOUNDS bounds[2];
    void* element = nullptr;
    const int16_t inside[] = {2, 3}, outside[] = {4, 3};
    ASSERT_EQ(MOXGETARRAYINFO(table, &array, sizeof array), 0);
    EXPECT_EQ(array.elementCount, 12);
    // The number of bounds or indices has to match the array's two dimensions.
    EXPECT_EQ(MOXGETARRAYBOUNDS(table, bounds, 1), -2367);
    EXPECT_EQ(MOXGETARRAYBOUNDS(table, bounds, 2), 0);
    EXPECT_EQ(int{bounds[1].upper}, 4);
    EXPECT_EQ(MOXGETARRAYELEMENT(table, inside, 1, &element), -2367);
    // Index 4 exceeds the upper bound 3 of the first dimension.
    EXPECT_EQ(MOXGETARRAYELEMENT(table, outside, 2, &element), 9);
    ASSERT_EQ(MOXGETARRAYELEMENT(table, inside, 2, &element), 0);
    // The first index varies fastest: (2 - 1) + (3 - 1) * 3 = 7 elements of 2 bytes each make 14.
    EXPECT_EQ(element, static_cast<char*>(array.elements) + 14);
    EXPECT_EQ(ValueAt<int16_t>(element), 23);
}

/// A data type whose value is its one member, and which refuses to be negative.
MOXPROC FindCellRoutine(HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
    // Stands in for each ordinal other than 2 and 3. The plus turns the lambda into a function
    // pointer, which reinterpret_cast needs.
    const auto live = +[](int16_t, _TAGMOX_HADT*, int32_t) -> int16_t { return 0; };
    const auto read = +[](_TAGMOX_HADT* cell, int16_t, int32_t* to) { std::memcpy(to, cell, sizeof *to); };
    const auto write = +[](_TAGMOX_HADT* cell, int16_t, int32_t* from) {
        // The routine is not told its thread and has to ask for it. A negative value raises error
        // 6 and leaves the cell unchanged.
        HMOXTHREAD thread;
        MOXGETCURRENTTHREAD(&thread);
        *from < 0 ? void(MOXTHREADERROR(thread, 6)) : void(std::memcpy(cell, from, sizeof *from));
    };
    // An entry given by ordinal is a number in pointer form, so it is compared and not read as
    // text.
    if (entry == MOX_ORDINAL(2)) return reinterpret_cast<MOXPROC>(read);
    return entry == MOX_ORDINAL(3) ? reinterpret_cast<MOXPROC>(write) : reinterpret_cast<MOXPROC>(live);
}

TEST_F(InspectionTest, MembersOfADataTypeAreReachedThroughItsRoutines) {
    const auto open = [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; };
    MOXSETDLLFUNCS(instance(), open, FindCellRoutine, [](HMOXLIBRARY, MOX_HCONTEXT) {});
    const MOX_ADTMEMBER members[] = {{"size", MOX_TYPE_LONG, 0}};
    const MOX_ADTROUTINES routines{"cells", MOX_ORDINAL(1), MOX_ORDINAL(2), MOX_ORDINAL(3), MOX_ORDINAL(4)};
    // Must precede load, whose script already uses Cell as a type.
    MOXREGISTERADT(instance(), "Cell", 0, 1, members, 0, nullptr, 0, &routines);
    load("Sub Main\nDim c As Cell\nPrint c.size\nEnd Sub\n");
    // The refusal has to come back as status 6 both with and without raising at once.
    for (const uint32_t flags : {0u, uint32_t{MOX_INSTANCE_RAISE_AT_ONCE}}) {
        MOXSETINSTANCEFLAGS(instance(), flags);
        atLine(3, [&] {
            const VarInfo cell = find("c", MOX_VAR_LOCAL);
            const int16_t type = MOX_TYPE_NUMBER(cell.type);
            auto* value = static_cast<_TAGMOX_HADT*>(cell.value);
            int32_t good = 12, bad = -1, seen = 0;
            EXPECT_EQ(MOXSETADTMEMBER(instance(), module, MOX_VAR_LOCAL, type, value, 0, &good), 0);
            EXPECT_EQ(MOXSETADTMEMBER(instance(), module, MOX_VAR_LOCAL, type, value, 0, &bad), 6);
            EXPECT_EQ(MOXGETADTMEMBER(instance(), module, MOX_VAR_LOCAL, type, value, 0, &seen), 0);
            // The refused -1 has not replaced the earlier 12.
            EXPECT_EQ(seen, 12);
        });
    }
}

}  // namespace
}  // namespace kx::test
