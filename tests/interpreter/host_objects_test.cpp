// A class that counts its references, and the marshalling of arguments and results for it and for plain routines.
#include <kx/debug.h>
#include <kx/memory.h>
#include <kx/thread.h>

#include <list>
#include <span>

#include "engine/core/heap/heap.h"
#include "tests/interpreter/running_fixture.h"

namespace kx::test {
namespace {

// An object whose count stands for its life. Create starts it at 1, a reference that belongs to
// whoever receives the pointer, and the class's _addRef and _decRef change it from there. Nothing
// is deleted at 0: the object stays in the fixture's list, where Alive() no longer counts it and a
// late use can still be noticed.
struct Counted {
    const MOXPROC* methods;
    int32_t number;
    int references = 1;
};

template <class Routine>
HostMethodEntry Member(const char* name, int16_t convention, MOXTYPE result, Routine* routine,
                       std::span<const HostParameterEntry> parameters = {}) {
    // The entry keeps a pointer to the parameters, so they have to live until it is registered. A
    // lambda is passed with a + in front, which makes it the plain function pointer that the
    // template needs.
    return {.name = name,
            .parameters = parameters.data(),
            .convention = convention,
            .parameterCount = static_cast<int16_t>(parameters.size()),
            .invokeKind = MOX_INVOKE_METHOD,
            .resultType = result,
            .routineKind = MOX_ROUTINE_ADDRESS,
            .routine = reinterpret_cast<MOXPROC>(routine)};
}

class CountedObjects : public RunningTest {
protected:
    CountedObjects() {
        // The list is static and outlives a fixture, so what an earlier test left is dropped here.
        objects.clear();
        // The count is checked as it was before the change. Taking a reference to an object that
        // is already dead fails the test, and so does releasing one too often.
        const auto addRef = [](Counted* object, MOX_HCONTEXT) { EXPECT_GT(object->references++, 0); };
        const auto decRef = [](Counted* object, MOX_HCONTEXT) { EXPECT_GT(object->references--, 0); };
        HostMethodEntry number = Member("Number", MOX_CONVENTION_PLAIN, MOX_TYPE_LONG, MOXPROC{});
        // Number has no address of its own. It is called through entry 1 of the object's table,
        // and as entry 0 is null, a slot counted wrongly would not pass unnoticed.
        number.routineKind = MOX_ROUTINE_TABLE_SLOT;
        number.routineNumber = 1;
        const HostMethodEntry members[] = {
            Member("_new", MOX_CONVENTION_SPECIAL, MOX_THIS_CLASS, Create),
            Member("_addRef", MOX_CONVENTION_SPECIAL, MOX_TYPE_NO_VALUE, +addRef),
            Member("_decRef", MOX_CONVENTION_SPECIAL, MOX_TYPE_NO_VALUE, +decRef),
            Member(
                "Child", MOX_CONVENTION_PLAIN, MOX_THIS_CLASS, +[](Counted*) { return Create(nullptr); }),
            number,
        };
        MOXSTATUS status = 0;
        // The type given back is kept, for tests that describe parameters of this class.
        type = MOXREGISTERCLASS(instance(), "Thing", 1, 0, 0, nullptr, std::size(members), members, nullptr, nullptr,
                                MOX_CLASS_NEW, nullptr, &status);
        EXPECT_EQ(status, 0);
        define("Alive", {MOX_TYPE_LONG}, Alive);
    }

    static Counted* Create(MOX_HCONTEXT) {
        static const MOXPROC kMethods[] = {nullptr,
                                           reinterpret_cast<MOXPROC>(+[](Counted* self) { return self->number; })};
        // A list does not move its elements, so the pointers that scripts hold stay good as more
        // objects are made. Numbers run from 1 since the last clear.
        return &objects.emplace_back(Counted{kMethods, static_cast<int32_t>(objects.size() + 1)});
    }

    static int32_t Alive() {
        int32_t count = 0;
        for (const Counted& object : objects) count += object.references > 0;
        return count;
    }

    MOXTYPE type = 0;
    // Static, because the routines given to the engine are plain functions that have no fixture to
    // refer to.
    static inline std::list<Counted> objects;
};

TEST_F(CountedObjects, LiveExactlyAsLongAsSomethingRefersToThem) {
    const std::string declarations =
        "Type Holder\nitem As Thing\nextra As Variant\nEnd Type\nDim kept As Thing\n"
        "Function Make() As Thing\nSet Make = New Thing\nEnd Function\n"
        "Function Boxed()\nSet Boxed = New Thing\nEnd Function\n"
        "Function Unfinished() As Thing\nSet Unfinished = New Thing\nError 5\nEnd Function\n"
        "Sub Take(v)\nEnd Sub\n"
        "Sub Fails\nDim t As New Thing, v\nSet v = t.Child\nError 5\nEnd Sub\n";
    // Each case is followed by a note of how many objects are alive.
    const std::pair<const char*, const char*> cases[] = {
        {"Dim t As New Thing\nNote t.Number & t.Number", "11 1"},
        {"Dim t As New Thing\nx = t.Number\nSet t = Nothing\nNote CStr(t.Number)", "2 1"},
        {"Dim t As Thing\nSet t = New Thing\nSet t = t\nSet t = t.Child.Child", "1"},
        {"Set kept = Make()\nx = Make().Number", "1"},
        {"Take Boxed()\nTake New Thing\nSet v = Boxed()\nSet w = v\nv = 1", "1"},
        {"Dim a As Holder, b As Holder\nSet a.item = Make()\nSet a.extra = Make()\nSet b.item = Make()\nb = a\n"
         "Set a.item = Nothing\na.extra = 0\nNote CStr(b.item.Number)",
         "1 2"},
        {"Dim a(2) As New Thing\nx = a(0).Number + a(2).Number\nErase a\nNote CStr(a(1).Number)", "3 1"},
        {"Dim a() As Thing\nReDim a(3)\nSet a(0) = Make()\nSet a(3) = Make()\nReDim Preserve a(1)\nReDim Preserve "
         "a(99)",
         "1"},
        {"On Error Resume Next\nFails", "0"},
        {"On Error Resume Next\nx = Unfinished().Number", "0"},
        {"On Error Resume Next\nx = Make().Child.Number \\ z%\nx = kept.Number\nNote CStr(Err)", "91 0"},
        {"Do While Make().Number < 4\nLoop", "0"},
        {"Do\nLoop Until Make().Number > 3", "0"},
    };
    // In the case with Holder, objects 1 and 2 go into a, and 3 into b. Copying a over b releases
    // 3 and adds a reference to the others, so after a is emptied b still holds both: the notes
    // are "1 2". In the case that divides by z%, which is 0, the error strikes while temporaries
    // are held, and they must be released all the same.
    for (const auto& [statements, expected] : cases) {
        trace.clear();
        objects.clear();
        // The count is noted by the last statement of Main, while its variables still exist.
        EXPECT_EQ(start(declarations + InMain(statements + std::string{"\nNote CStr(Alive())"})), 0) << statements;
        EXPECT_EQ(trace, expected) << statements;
        // With the run over, the variables of Main and the module's `kept` must have let go too,
        // before the thread is halted.
        EXPECT_EQ(Alive(), 0) << statements;
        MOXTHREADHALT(thread());
    }
}

TEST_F(CountedObjects, AreReleasedByAHaltInTheMiddleOfAStatement) {
    EXPECT_EQ(start("Dim kept As New Thing\nFunction Stops() As Thing\nDim t As New Thing\nSet Stops = t\nStop\nEnd "
                    "Function\n" +
                    InMain("x = kept.Child.Number + Stops().Number")),
              MOX_SUSPENDED);
    // The three are the one in `kept`, its child, which the unfinished statement still holds
    // though its number has been read, and the one in t, to which the result of Stops refers as
    // well.
    EXPECT_EQ(Alive(), 3);
    EXPECT_EQ(MOXTHREADHALT(thread()), 0);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(CountedObjects, CrossToTheHostAsPointers) {
    const auto replace = [](Counted* given, Counted** variable) {
        EXPECT_EQ(given, *variable);
        // The variable owned a reference to the old object, so the routine gives that up before it
        // stores a new one, whose first reference the variable takes over.
        --given->references;
        *variable = Create(nullptr);
    };
    define("Replace", {MOX_TYPE_NO_VALUE, ByVal(type), type}, +replace);
    build("Function Pass(t As Thing) As Thing\nReplace t, t\nSet Pass = t.Child\nEnd Function\n");
    Counted* argument = Create(nullptr);
    Counted* result = nullptr;
    // The place for the result comes first, then the address of each variable. The argument was
    // object 1, Replace makes 2, and t.Child makes 3.
    EXPECT_EQ(call(load(), "Pass", {&result, &argument}), 0);
    EXPECT_EQ(argument->number, 2);
    EXPECT_EQ(result->number, 3);
    // One reference each: the caller's variable holds object 2, and the result holds 3.
    EXPECT_EQ(argument->references + result->references, 2);
}

TEST_F(CountedObjects, ThatCannotBeReadAreRefusedOnRequest) {
    // The flag is added to those already set, so the instance keeps its other settings.
    MOXSETINSTANCEFLAGS(instance(), MOXGETINSTANCEFLAGS(instance()) | MOX_INSTANCE_VALIDATE_OBJECTS);
    build("Sub Use(t As Thing)\nOn Error Resume Next\nx = t.Number\nNote CStr(Err)\nEnd Sub\n");
    const HMOXMODULE module = load();
    void* good = Create(nullptr);
    // An address so low that reading it faults on the usual platforms.
    void* wild = reinterpret_cast<void*>(16);
    EXPECT_EQ(call(module, "Use", {nullptr, &good}), 0);
    EXPECT_EQ(call(module, "Use", {nullptr, &wild}), 0);
    EXPECT_EQ(trace, "0 91");
    // The refused pointer has also been cleared in the caller's variable, besides giving the
    // script error 91.
    EXPECT_EQ(wild, nullptr);
}

class Marshalling : public RunningTest {
protected:
    template <class Routine>
    void defineAs(int16_t convention, const char* name, MOXTYPE result, std::initializer_list<MOXTYPE> types,
                  Routine* routine) {
        // Must outlive the registration below, since the entry refers to its elements.
        std::vector<HostParameterEntry> parameters;
        for (const MOXTYPE type : types) parameters.push_back({nullptr, type});
        const HostMethodEntry entry = Member(name, convention, result, routine, parameters);
        ASSERT_EQ(MOXREGISTERMETHOD(instance(), MOX_GLOBAL_PROCEDURES, 1, &entry, nullptr), 0);
    }

    static MOX_TAGVARIANT TextVariant(const std::string& text) {
        constexpr uint16_t kString = 8;
        // The text comes from MOXALLOCSTRING, as it has to for MOXVARIANTCLEAR to be able to free
        // it.
        return {.type = kString, .value = {.string = MOXALLOCSTRING(text.c_str())}};
    }
};

TEST_F(Marshalling, PassesAndReturnsEveryTypeByValue) {
    // The Long is received in 64 bits, so -70000 is read correctly only if its sign was carried
    // into the upper half. Currency arrives as its count of ten-thousandths, and a String as the
    // address of its characters.
    const auto describe = [](int16_t integer, float single, int64_t wide, MOX_TAGVARIANT variant, double real,
                             int64_t currency, const char* text, double* out) {
        *out = single + real;
        return TextVariant(std::to_string(integer) + " " + std::to_string(wide) + " " + variant.value.string + " " +
                           std::to_string(currency) + " " + text);
    };
    define("Describe",
           {MOX_TYPE_VARIANT, ByVal(MOX_TYPE_INTEGER), ByVal(MOX_TYPE_SINGLE), ByVal(MOX_TYPE_LONG),
            ByVal(MOX_TYPE_VARIANT), ByVal(MOX_TYPE_DOUBLE), ByVal(MOX_TYPE_CURRENCY), ByVal(MOX_TYPE_STRING),
            MOX_TYPE_DOUBLE},
           +describe);
    define(
        "AnInteger", {MOX_TYPE_INTEGER}, +[]() -> int16_t { return -2; });
    define(
        "ASingle", {MOX_TYPE_SINGLE}, +[] { return 0.5F; });
    define(
        "ADouble", {MOX_TYPE_DOUBLE}, +[] { return 0.25; });
    define(
        "ACurrency", {MOX_TYPE_CURRENCY}, +[]() -> int64_t { return -50'000'000'000; });
    define(
        "AString", {MOX_TYPE_STRING}, +[] { return MOXCREATESZDESCR(Thread(), "text"); });
    // d# is passed by reference and receives 0.5 + 0.25. AString is also called as a statement,
    // where its result has nowhere to go.
    EXPECT_EQ(runMain("Print Describe(AnInteger(), ASingle(), -70000, \"v\", ADouble(), ACurrency(), AString(), d#)\n"
                      "AString\nPrint CStr(d#)"),
              "-2 -70000 v -50000000000 text\n.75\n");
}

TEST_F(Marshalling, AResultParameterLeavesTheReturnValueForAStatus) {
    const auto half = [](int32_t number, double* result) -> MOXSTATUS {
        *result = number / 2.0;
        return number < 0 ? 5 : 0;
    };
    // The script writes Half(3) with one argument: the parameter marked as the result becomes the
    // value of the call, and what the routine returns is taken as an error number.
    defineAs(MOX_CONVENTION_PLAIN, "Half", MOX_TYPE_INTEGER,
             {ByVal(MOX_TYPE_LONG), MOX_TYPE_DOUBLE | MOX_TYPE_RESULT_PARAMETER}, +half);
    // Half(-1) does write -0.5 before it returns 5, yet d# keeps 1.5, because a call that fails
    // assigns nothing.
    EXPECT_EQ(runMain("On Error Resume Next\nd# = Half(3)\nd# = Half(-1)\nPrint d# & \" \" & Err"), "1.5 5\n");
}

TEST_F(Marshalling, AutomationFormsKeepTheirShadowsAcrossASuspensionAndFreeThemAtAHalt) {
    const auto rewrite = [](MOX_HCONTEXT context, char* given, char** text, MOX_TAGVARIANT* variant) -> char* {
        uint16_t flags = 0;
        MOXGETSUSPEND(context, &flags);
        // The second call, after the thread is resumed. It gives back what the first call stored
        // in *text, which shows that the same variable was kept in the meantime.
        if (flags != 0) return MOXALLOCSTRING(*text);
        const std::string longer = std::string{*text} + given + variant->value.string;
        // The new text is built before the old one is freed, and the pointer is exchanged in one
        // step, so *text does not name a freed block. From "s", "-" and "v" it becomes "s-v".
        MOXFREESTRING(std::exchange(*text, MOXALLOCSTRING(longer.c_str())));
        MOXVARIANTCLEAR(variant);
        *variant = TextVariant("new");
        // The routine still runs to its end after this. The null it returns is not used as the
        // result, since the resumed call supplies one.
        MOXTHREADSUSPEND(Thread());
        return nullptr;
    };
    defineAs(MOX_CONVENTION_AUTOMATION, "Rewrite", MOX_TYPE_STRING,
             {kContext, ByVal(MOX_TYPE_STRING), MOX_TYPE_STRING, MOX_TYPE_VARIANT}, +rewrite);
    build(InMain("s$ = \"s\": v = \"v\"\nr$ = Rewrite(\"-\", s$, v)\nNote r$ & \"/\" & s$ & \"/\" & v"));
    const HMOXMODULE module = load();
    EXPECT_EQ(call(module, "Main"), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(trace, "s-v/s-v/new");

    // Counted after one complete run, so that what the engine allocates once and keeps does not
    // look like a leak. The second run is halted while suspended, and the copies made for the call
    // must go with it.
    const size_t blocks = LiveBlockCount();
    EXPECT_EQ(call(module, "Main"), MOX_SUSPENDED);
    EXPECT_EQ(MOXTHREADHALT(thread()), 0);
    EXPECT_EQ(LiveBlockCount(), blocks);
}

TEST_F(Marshalling, AnErrorIsPostedOrLeavesTheRoutineAtOnce) {
    // The note shows whether control came back from MOXTHREADERROR. In the first run it does, and
    // the error is raised once the routine has returned. With MOX_INSTANCE_RAISE_AT_ONCE the
    // second run adds just the error number to the trace.
    const auto fail = [] {
        MOXTHREADERROR(Thread(), 321);
        Trace("returned");
    };
    define("Fail", {MOX_TYPE_NO_VALUE}, +fail);
    const std::string script = InMain("On Error Resume Next\nFail\nNote CStr(Err)");
    EXPECT_EQ(start(script), 0);
    MOXSETINSTANCEFLAGS(instance(), MOXGETINSTANCEFLAGS(instance()) | MOX_INSTANCE_RAISE_AT_ONCE);
    EXPECT_EQ(start(script), 0);
    EXPECT_EQ(trace, "returned 321 321");
}

TEST_F(Marshalling, ARoutineThatHasBeenUnregisteredIsNotCalled) {
    build(InMain("Note \"called\""));
    const HMOXMODULE module = load();
    // Done between loading and calling, so the module was loaded while the name was still
    // registered.
    EXPECT_EQ(MOXUNREGISTERVARFUNC(instance(), "Note"), 0);
    // The status is compared as 16 unsigned bits, in which -2551 reads as 62985.
    EXPECT_EQ(static_cast<uint16_t>(call(module, "Main")), 62985);
    EXPECT_EQ(trace, "");
}

TEST_F(Marshalling, ARoutineMayRedimAnArray) {
    // One dimension from 0 to 9, with the last argument asking to keep the elements. The dynamic
    // array reports 0, still has "kept" and ends at 9, while the fixed array f is refused with 10.
    const auto grow = [](MOX_TAGARRAY* array) {
        const MOX_TAGBOUNDS bounds{0, 9};
        return MOXREDIM(Instance(), array, &bounds, 1, 1);
    };
    define("Grow", {MOX_TYPE_INTEGER, MOX_TYPE_STRING | MOX_TYPE_ARRAY}, +grow);
    EXPECT_EQ(runMain("Dim a() As String, f(1) As String\nReDim a(0): a(0) = \"kept\"\n"
                      "Print Grow(a) & a(0) & UBound(a) & \" \" & Grow(f)"),
              "0kept9 10\n");
}

// MOXREDIM releases what the elements that go held, so a routine frees nothing of the array beforehand.
TEST_F(Marshalling, ARoutinesRedimReleasesTheElementsThatGo) {
    // Static, so that the lambda can set it without a capture, which would keep it from becoming a
    // function pointer.
    static size_t freed = 0;
    const auto shrink = [](MOX_TAGARRAY* array, int16_t keep) {
        const size_t before = LiveBlockCount();
        const MOX_TAGBOUNDS bounds{0, 0};
        const MOXSTATUS status = MOXREDIM(Instance(), array, &bounds, 1, keep);
        freed = before - LiveBlockCount();
        return status;
    };
    define("Shrink", {MOX_TYPE_INTEGER, MOX_TYPE_STRING | MOX_TYPE_ARRAY, ByVal(MOX_TYPE_INTEGER)}, +shrink);
    for (const auto& [keep, left] : {std::pair{0, "[]"}, std::pair{1, "[xxxx]"}}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(
            runMain("Dim a() As String, i As Integer\nReDim a(2)\nFor i = 0 To 2\na(i) = String$(4, \"x\")\nNext\n"
                    "Print Shrink(a, " +
                    std::to_string(keep) + ") & UBound(a) & \"[\" & a(0) & \"]\""),
            std::string{"00"} + left + "\n");
        // Each of the three elements has a text block of its own. Without keeping, all three go.
        // With it, a(0) stays, and the two others go.
        EXPECT_EQ(freed, keep ? 2u : 3u);
    }
}

// When a script erases an array that the host made, the engine frees the host's block with what its elements held,
// and the descriptor names an empty block of the engine's: that is all that the host frees then.
TEST_F(Marshalling, AfterAScriptErasesAHostsArrayItsNewBlockIsAllThatIsLeft) {
    build("Sub Clear(a() As String)\nErase a\nEnd Sub\n");
    const HMOXMODULE module = load();
    // Taken after the module is loaded, so its blocks are in both counts.
    const size_t before = LiveBlockCount();
    // Just the head, with the type and size of an element filled in. MOXREDIM works from these and
    // makes room for the elements.
    auto* head =
        static_cast<MOX_TAGARRAYBLOCK*>(MOXALLOCMEM(MOXGETINSTANCEHEAP(instance()), sizeof(MOX_TAGARRAYBLOCK)));
    head->elementType = MOX_TYPE_STRING;
    head->elementSize = sizeof(StringDescr);
    // The descriptor has 32 bits for the address of its block, which an ordinary allocation in a
    // 64-bit process might not fit.
    MOX_TAGARRAY array{MOX_ARRAY_DYNAMIC, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head))};
    const MOX_TAGBOUNDS bounds{1, 3};
    ASSERT_EQ(MOXREDIM(instance(), &array, &bounds, 1, 0), 0);
    // The indices follow the bounds, 1 to 3. Each element gets a text of its own, so that Erase
    // has something to free besides the block.
    for (int16_t index = 1; index <= 3; ++index) {
        void* element = nullptr;
        ASSERT_EQ(MOXGETARRAYELEMENT(&array, &index, 1, &element), 0);
        ASSERT_EQ(MOXSETSTRINGDESCR(thread(), static_cast<StringDescr*>(element), "text", 4), 0);
    }
    EXPECT_EQ(call(module, "Clear", {nullptr, &array}), 0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(MOXARRAYBLOCK(&array)->dimensionCount, 0);
    // The three texts and the host's block are gone, and the one block more is the empty one that
    // the descriptor now names. It is the host's to free.
    EXPECT_EQ(LiveBlockCount(), before + 1);
    EXPECT_EQ(MOXFREEMEM(MOXARRAYBLOCK(&array)), 0);
    EXPECT_EQ(LiveBlockCount(), before);
}

}  // namespace
}  // namespace kx::test
