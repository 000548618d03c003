// What a host's routine may do to the script that called it: ask where it is, move it, fail it, and call on through the
// marshaller.
#include <kx/invoke.h>

#include "engine/core/heap/heap.h"
#include "tests/interpreter/running_fixture.h"

namespace kx::test {
namespace {

using HostRoutines = RunningTest;

// The caller picks Answer to suit the query, since nothing here checks one against the other. A
// refused query is reported with its number, and the function still returns its zero-initialised
// answer.
template <class Answer>
Answer Ask(MOX_HCONTEXT context, int16_t query) {
    Answer answer{};
    EXPECT_EQ(MOXCONTEXT(context, query, &answer), 0) << query;
    return answer;
}

TEST_F(HostRoutines, CanComeBackToAPositionThatTheyNoted) {
    // Static because a lambda turned into a plain function pointer can't capture, yet both
    // routines need the same mark.
    static uint16_t mark;
    define(
        "Mark", {MOX_TYPE_NO_VALUE, kContext},
        +[](MOX_HCONTEXT context) { mark = Ask<uint16_t>(context, MOX_CONTEXT_GET_OFFSET); });
    define(
        "Back", {MOX_TYPE_NO_VALUE, kContext},
        +[](MOX_HCONTEXT context) { EXPECT_EQ(MOXCONTEXT(context, MOX_CONTEXT_SET_OFFSET, &mark), 0); });
    // Back runs while n is 1 and 2, and each time the script resumes after Note "a", so "a"
    // appears once. At 3 the test fails and the script runs on to "z".
    EXPECT_EQ(start(InMain("Note \"a\"\nMark\nn = n + 1\nNote CStr(n)\nIf n < 3 Then Back\nNote \"z\"")), 0);
    EXPECT_EQ(trace, "a 1 2 3 z");
}

TEST_F(HostRoutines, ThatCreateAnObjectForEachVariableAreToldItsClass) {
    static MOXTYPE asked;
    const auto create = [](MOX_HCONTEXT context) -> void* {
        asked = Ask<MOXTYPE>(context, MOX_CONTEXT_CLASS);
        EXPECT_EQ(Ask<intptr_t>(context, MOX_CONTEXT_CLASS_OBJECT), 77);
        EXPECT_EQ(Ask<HMOXMODULE>(context, MOX_CONTEXT_MODULE), Info().module);
        // Any non-null address will do as the object, because the script only compares it with
        // Nothing.
        return &asked;
    };
    const HostMethodEntry member{.name = "_new",
                                 .convention = MOX_CONVENTION_SPECIAL,
                                 .invokeKind = MOX_INVOKE_METHOD,
                                 .resultType = MOX_THIS_CLASS,
                                 .routineKind = MOX_ROUTINE_ADDRESS,
                                 .routine = reinterpret_cast<MOXPROC>(+create)};
    const MOXTYPE type = MOXREGISTERCLASS(instance(), "Ready", 77, 77, 0, nullptr, 1, &member, nullptr, nullptr,
                                          MOX_CLASS_AUTO_CREATE, nullptr, nullptr);
    // The script never creates an object itself, so r can be something other than Nothing only
    // through the class's _new routine.
    EXPECT_EQ(start(InMain("Dim r As Ready\nNote CStr(r Is Nothing)")), 0);
    EXPECT_EQ(trace, "0");
    EXPECT_EQ(asked, type);
}

TEST_F(HostRoutines, MayUseTheMarshallerWhichRefusesNonsense) {
    // Only the first row fits the target. The second, for instance, offers 4 bytes for a Double,
    // which needs 8.
    static const struct {
        uint16_t argumentBytes;
        uint16_t convention;
        std::array<uint8_t, 2> codes;
    } kCalls[] = {{8, 1, {2, 4}}, {4, 1, {MOX_ARG_DOUBLE}}, {8, 1, {3, 4}}, {8, 12, {2, 4}}};
    const auto relay = [](int16_t which, MOX_HCONTEXT context) {
        // The first argument lies nearest the end: first is 8 and second is 50, giving 42. The
        // result comes back in area[0], below the 8 bytes of arguments.
        int32_t area[] = {0, 50, 8};
        const InvokeRecord record{
            .instance = Instance(),
            .areaEnd = std::end(area),
            .argumentBytes = kCalls[which].argumentBytes,
            .target = reinterpret_cast<MOXPROC>(+[](int16_t first, int32_t second) { return second - first; }),
            .returnType = MOX_TYPE_LONG,
            .convention = kCalls[which].convention,
            .thread = Thread(),
            .typeBytes = kCalls[which].codes.data(),
            .context = context};
        MOXINVOKE(&record);
        return area[0];
    };
    define("Relay", {MOX_TYPE_LONG, ByVal(MOX_TYPE_INTEGER), kContext}, +relay);
    // A refused call assigns nothing, so n keeps 42 from the first pass and Err alone shows the
    // refusal.
    EXPECT_EQ(start(InMain("For i = 0 To 3\nOn Error Resume Next\nn = Relay(i)\nNote n & \"/\" & Err\nNext")), 0);
    EXPECT_EQ(trace, "42/0 42/51 42/51 42/51");
}

TEST_F(HostRoutines, MayFailWithoutKnowingTheirThread) {
    define(
        "Fails", {MOX_TYPE_NO_VALUE}, +[] { INTERPERRORDINO(11); });
    EXPECT_EQ(start(InMain("On Error Resume Next\nFails\nNote CStr(Err)")), 0);
    EXPECT_EQ(trace, "11");
}

TEST_F(HostRoutines, SeeTheSameValuesWhenEveryPushedVariantIsCopied) {
    MOXSETINSTANCEFLAGS(instance(), MOXGETINSTANCEFLAGS(instance()) | MOX_INSTANCE_COPY_VARIANT_TEXT);
    const auto runOnce = [&] {
        // The leading v is read before F changes it: "a", then "ab" from F, then the length 1,
        // then the changed "b", making "aab1b".
        EXPECT_EQ(start("Function F(v)\nDim a(1) As String\na(1) = v\nv = \"b\"\nF = a(1) & v\nEnd Function\n" +
                        InMain("Dim s As String\nv = \"a\"\ns = v & F(v) & Len(v) & v\nNote s")),
                  0);
        return LiveBlockCount();
    };
    // The first run sets the baseline, so a copied text left unfreed by the second would raise the
    // count.
    const size_t blocks = runOnce();
    EXPECT_EQ(runOnce(), blocks);
    EXPECT_EQ(trace, "aab1b aab1b");
}

}  // namespace
}  // namespace kx::test
