// A String that a builtin only reads is lent to it where it stands, past whatever works out the builtin's other
// arguments; what it reads must be what a copy taken at the same moment holds.
#include <kx/classes.h>
#include <kx/globals.h>

#include <random>

#include "tests/interpreter/running_fixture.h"

namespace kx::test {
namespace {

class LentText : public RunningTest {};

/// A text that reads a String without changing it, around `inner`, from a generator with a fixed seed.
std::string Around(std::mt19937& random, const std::string& inner) {
    const std::string forms[] = {"Mid$(#, 2)", "Left$(#, 2)", "Right$(#, 1)",
                                 "UCase$(#)",  "Trim$(#)",    "# & \"x\"",
                                 "Mid(#, 2)",  "LCase(#)",    "#",
                                 "#",          "#",           "#"};
    std::string form = forms[random() % std::size(forms)];
    form.replace(form.find('#'), 1, inner);
    return form;
}

/// A number worked out from a String.
std::string NumberFrom(std::mt19937& random, const std::string& text) {
    const std::string forms[] = {"Len(#)", "Len(#) - 1", "Asc(# & \"a\") Mod 3 + 1", "(Len(#) \\ 2) + 1", "1"};
    std::string form = forms[random() % std::size(forms)];
    if (const size_t at = form.find('#'); at != form.npos) form.replace(at, 1, text);
    return "Abs(" + form + ") + 1";
}

TEST_F(LentText, AReaderSeesWhatACopyWouldHoldWhateverItsOtherArgumentsCompute) {
    // Each line is worked out twice: once as it stands, and once with every argument put into a variable first, last
    // argument first, as the call works them out. Every text here is a variable, an element, a field or a parameter,
    // and a call of the script's own that changes one may come after it has been read.
    std::mt19937 random{36};
    const std::string strings[] = {"s", "list(1)", "r.Title", "r.Code", "text"};
    std::string direct, copied;
    constexpr int kLines = 600, kLinesInAProcedure = 25;
    for (int line = 0; line < kLines; ++line) {
        if (line % kLinesInAProcedure == 0) {
            const std::string start = (line ? "End Sub\n" : "") + std::string{"Sub Lines"} +
                                      std::to_string(line / kLinesInAProcedure) +
                                      "(text As String)\nDim a As String, b As String, c As String, n As Integer\n";
            direct += start;
            copied += start;
        }
        const auto pick = [&] { return strings[random() % std::size(strings)]; };
        const std::string text = Around(random, pick()), other = Around(random, pick());
        // A call of the script's own may change a String that has been read already.
        const std::string variables[] = {"s", "list(1)", "r.Title", "text"};
        const std::string start = random() % 3 == 0 ? "Bump(" + variables[random() % std::size(variables)] + ")"
                                                    : NumberFrom(random, Around(random, pick()));
        const std::string compare = std::to_string(line % 2);
        switch (random() % 6) {
            case 0:
                direct += "Print InStr(" + start + ", " + text + ", Right$(" + other + ", 1))\n";
                copied += "b = Right$(" + other + ", 1): a = " + text + ": n = " + start + ": Print InStr(n, a, b)\n";
                break;
            case 1:
                direct += "Print StrComp(" + text + ", " + other + ", (" + start + ") Mod 2)\n";
                copied += "n = (" + start + ") Mod 2: b = " + other + ": a = " + text + ": Print StrComp(a, b, n)\n";
                break;
            case 2:
                // The left operand is worked out first, the pattern after it.
                direct += "Print " + text + " Like \"*\" & Chr$(96 + " + start + ") & \"*\"\n";
                copied += "a = " + text + ": b = \"*\" & Chr$(96 + " + start + ") & \"*\": Print a Like b\n";
                break;
            case 3:
                // A reader inside the argument of another.
                direct += "Print InStr(InStr(" + start + ", " + text + ", \"c\") + 1, " + other + ", \"a\", " +
                          compare + ")\n";
                copied += "b = " + other + ": a = " + text + ": n = " + start +
                          ": n = InStr(n, a, \"c\") + 1: " + "Print InStr(n, b, \"a\", " + compare + ")\n";
                break;
            case 4:
                // A Variant argument of the script's own, worked out before a reader in the next argument. It is an
                // expression, since a variable would be passed by reference.
                direct +=
                    "Print Pair(" + other + " Like \"*\" & Chr$(96 + " + start + ") & \"*\", " + text + " & \"\")\n";
                copied += "a = " + text + ": b = " + other + ": c = \"*\" & Chr$(96 + " + start +
                          ") & \"*\": Print Pair(b Like c, a & \"\")\n";
                break;
            default:
                direct += "Print VarType(" + text + ") + IsNull(" + other + ") + " + start + "\n";
                copied += "n = " + start + ": b = " + other + ": a = " + text + ": Print VarType(a) + IsNull(b) + n\n";
        }
    }
    // Then readers inside the arguments of others and of the conversions around them, whose own Variant results hold
    // no object, beside forms whose Variants may hold anything: a parameter, and a Variant function of the script's
    // own that changes a text in place. The procedures of these take a Variant too.
    constexpr int kNestedLines = 240;
    for (int line = 0; line < kNestedLines; ++line) {
        if (line % kLinesInAProcedure == 0) {
            const std::string start = "End Sub\nSub More" + std::to_string(line / kLinesInAProcedure) +
                                      "(text As String, w As Variant)\n"
                                      "Dim a As String, b As String, c As String, n As Integer\n"
                                      "Dim k As Long, x As Double: k = 70000: x = 2.5\n";
            direct += start;
            copied += start;
        }
        const auto pick = [&] { return strings[random() % std::size(strings)]; };
        const std::string text = Around(random, pick()), other = Around(random, pick());
        const std::string variables[] = {"s", "list(1)", "r.Title", "text"};
        const std::string changed = variables[random() % std::size(variables)];
        const std::string start =
            random() % 3 == 0 ? "Bump(" + changed + ")" : NumberFrom(random, Around(random, pick()));
        const std::string inner = "InStr(" + start + ", " + text + ", \"c\")";
        switch (random() % 10) {
            case 0:
                direct += "Print InStr(Len(Mid$(" + text + ", 2)) + " + start + ", " + other + ", \"x\")\n";
                copied +=
                    "b = " + other + ": n = Len(Mid$(" + text + ", 2)) + " + start + ": Print InStr(n, b, \"x\")\n";
                break;
            case 1:
                direct += "Print StrComp(Left$(" + text + ", " + inner + "), " + other + ")\n";
                copied += "b = " + other + ": a = Left$(" + text + ", " + inner + "): Print StrComp(a, b)\n";
                break;
            case 2:
                direct +=
                    "Print \"[\" & Mid(" + text + ", InStr(" + start + ", " + other + ", \"c\") + 1, 3) & \"]\"\n";
                copied += "n = InStr(" + start + ", " + other + ", \"c\") + 1: a = " + text +
                          ": Print \"[\" & Mid(a, n, 3) & \"]\"\n";
                break;
            case 3:
                direct += "Print " + other + " Like Mid$(" + text + ", " + inner + " + 1, 1) & \"*\"\n";
                copied += "a = " + other + ": b = Mid$(" + text + ", " + inner + " + 1, 1) & \"*\": Print a Like b\n";
                break;
            case 4:
                direct += "Print InStr(Abs(" + inner + " - 2) + 1, " + other + ", \"a\")\n";
                copied += "b = " + other + ": n = Abs(" + inner + " - 2) + 1: Print InStr(n, b, \"a\")\n";
                break;
            case 5:
                direct += "Print InStr(w + " + inner + ", " + other + ", \"a\", " + std::to_string(line % 2) + ")\n";
                copied += "b = " + other + ": n = w + " + inner + ": Print InStr(n, b, \"a\", " +
                          std::to_string(line % 2) + ")\n";
                break;
            case 6:
                direct +=
                    "Print StrComp(InStr(VBump(" + changed + ") + 1, " + text + ", \"b\") & \"\", " + other + ")\n";
                copied += "b = " + other + ": a = InStr(VBump(" + changed + ") + 1, " + text +
                          ", \"b\") & \"\": Print StrComp(a, b)\n";
                break;
            case 8:
                // A number variable given to a builtin that takes a Variant, and copied back after it.
                direct += "Print InStr(Len(Str$(k)) + Len(Str$(x)) + " + start + " - 4, " + other + ", \"a\"); k; x\n";
                copied += "b = " + other + ": n = Len(Str$(k)) + Len(Str$(x)) + " + start +
                          " - 4: Print InStr(n, b, \"a\"); k; x\n";
                break;
            case 7:
                // An operator between the results of two readers, the first of which waits on the stack.
                direct += "Print InStr(Abs(" + inner + " - InStr(" + other + ", \"b\")) + 1, " + other + ", \"a\")\n";
                copied += "b = " + other + ": n = Abs(" + inner + " - InStr(b, \"b\")) + 1: Print InStr(n, b, \"a\")\n";
                break;
            default:
                direct += "Print InStr(InStr(VBump(" + changed + "), " + text + ", \"c\") + 1, " + other + ", \"a\")\n";
                copied += "b = " + other + ": n = InStr(VBump(" + changed + "), " + text +
                          ", \"c\") + 1: Print InStr(n, b, \"a\")\n";
        }
    }
    const std::string declarations =
        "Type Named\nTitle As String\nCode As String * 4\nEnd Type\n"
        "Dim s As String, list(2) As String, r As Named\n"
        "Function Bump(t As String) As Integer\n"
        // A text that is still lent shows the change in place, even once it has been freed.
        "Mid$(t, 1, 1) = Chr$(Asc(t) Xor 32)\n"
        "t = LCase$(Mid$(t, 2)) & UCase$(Left$(t, 1))\nBump = Len(t) Mod 3 + 1\n"
        "End Function\n"
        "Function Pair(x As Variant, y As Variant) As String\nPair = x & \" \" & y\nEnd Function\n"
        "Function VBump(t As String) As Variant\nVBump = Bump(t)\nEnd Function\n";
    std::string calls;
    for (int procedure = 0; procedure < kLines / kLinesInAProcedure; ++procedure) {
        calls += "Lines" + std::to_string(procedure) + " \"xbcx\"\n";
    }
    for (int procedure = 0; procedure * kLinesInAProcedure < kNestedLines; ++procedure) {
        calls += "More" + std::to_string(procedure) + " \"xbcx\", 1\n";
    }
    const auto script = [&](const std::string& body) {
        return declarations + body + "End Sub\nSub Main\ns = \"abcabc\": list(1) = \" bca \": r.Title = \"cab\"\n" +
               "r.Code = \"ab\"\n" + calls + "End Sub\n";
    };
    const std::string expected = run(script(copied));
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), kLines + kNestedLines) << expected;
    EXPECT_EQ(run(script(direct)), expected);
}

/// A host's object, bound at run time, whose default value, 0, changes in place the text of the String last given to
/// Watch: reading it runs code outside the script, which a text lent past it would show.
class LentTextBesideAnObject : public LentText {
protected:
    LentTextBesideAnObject() {
        define(
            "Watch", {MOX_TYPE_NO_VALUE, MOX_TYPE_STRING}, +[](StringDescr* text) { watched = text; });
        // A routine of the host's that changes the watched text in place, as a callback into the script could.
        define(
            "Poke", {MOX_TYPE_INTEGER}, +[]() -> int16_t {
                if (watched != nullptr && watched->length > 0) *const_cast<char*>(MOXDESCRTEXT(watched)) ^= 0x20;
                return 1;
            });
        HostMethodEntry invoke{};
        invoke.name = "_dynamicInvoke";
        invoke.convention = MOX_CONVENTION_SPECIAL;
        invoke.invokeKind = MOX_INVOKE_METHOD;
        invoke.resultType = MOX_TYPE_NO_VALUE;
        invoke.routineKind = MOX_ROUTINE_ADDRESS;
        invoke.routine =
            reinterpret_cast<MOXPROC>(+[](void*, uint16_t, const char*, int16_t, MOX_TAGVARIANT*, int16_t,
                                          const char* const*, uint16_t, MOX_TAGVARIANT* result, int16_t, MOX_HCONTEXT) {
                if (watched != nullptr && watched->length > 0) *const_cast<char*>(MOXDESCRTEXT(watched)) ^= 0x20;
                if (result != nullptr) *result = {.type = MOX_VT_LONG};
                return int16_t{MOX_INVOKE_DONE};
            });
        MOXSTATUS status = 0;
        const MOXTYPE probe = MOXREGISTERCLASS(instance(), "Probe", 1, 0, 0, nullptr, 1, &invoke, nullptr, nullptr,
                                               MOX_CLASS_LATE_BOUND, nullptr, &status);
        EXPECT_EQ(status, 0);
        static int object;
        void* const address = &object;
        EXPECT_EQ(MOXREGISTERVAR(instance(), "probe", probe, MOX_SCOPE_GLOBAL), 0);
        EXPECT_EQ(MOXCREATEGLOBAL(instance(), "probe", probe, &address, 0), 0);
    }

    static inline StringDescr* watched = nullptr;
};

TEST_F(LentTextBesideAnObject, AVariantThatMayHoldAnObjectIsReadBeforeTheTextIsLent) {
    // Each case as it stands, and with its text copied first. The object is in a variable, a parameter, an element,
    // or the result of a function of the script's own: none of them is known to hold no object.
    struct Case {
        const char* direct;
        const char* copied;
    };
    const Case cases[] = {
        {"InStr(v + 1, s, \"a\")", "a = s: n = v + 1: InStr(n, a, \"a\")"},
        {"InStr(-v + 1, s, \"a\")", "a = s: n = -v + 1: InStr(n, a, \"a\")"},
        {"InStr(InStr(v + 1, \"xa\", \"a\") - 1, s, \"a\")",
         "a = s: n = InStr(v + 1, \"xa\", \"a\") - 1: InStr(n, a, \"a\")"},
        {"InStr(Abs(v) + 1, s, \"a\")", "a = s: n = Abs(v) + 1: InStr(n, a, \"a\")"},
        // The object is read from a variable after a number has been copied back from a builtin's argument.
        {"InStr(Len(Str$(n)) + v, s, \"a\")", "a = s: n = Len(Str$(n)) + v: InStr(n, a, \"a\")"},
        // The object waits on the stack under the results of builtins.
        {"InStr(v - Year(Now) + Year(Now) + 1, s, \"a\")",
         "a = s: n = v - Year(Now) + Year(Now) + 1: InStr(n, a, \"a\")"},
        {"InStr(Len(Mid$(v, 1)), s, \"a\")", "a = s: n = Len(Mid$(v, 1)): InStr(n, a, \"a\")"},
        {"InStr(list(0) + 1, s, \"a\")", "a = s: n = list(0) + 1: InStr(n, a, \"a\")"},
        {"InStr(Through(v) + 1, s, \"a\")", "a = s: n = Through(v) + 1: InStr(n, a, \"a\")"},
        {"InStr(Pick() + 1, s, \"a\")", "a = s: n = Pick() + 1: InStr(n, a, \"a\")"},
        {"StrComp(Mid$(v & \"\", 2) & \"abc\", s)", "a = s: b = Mid$(v & \"\", 2) & \"abc\": StrComp(b, a)"},
        {"s Like \"a*\" & Left$(v, 0)", "a = s: b = \"a*\" & Left$(v, 0): a Like b"},
        // A routine of the host's, beside the text or inside a reader beside it.
        {"InStr(Poke() + 1, s, \"a\")", "a = s: n = Poke() + 1: InStr(n, a, \"a\")"},
        {"InStr(InStr(Poke(), \"xa\", \"a\") - 1, s, \"a\")",
         "a = s: n = InStr(Poke(), \"xa\", \"a\") - 1: InStr(n, a, \"a\")"},
        {"StrComp(Mid$(\"abc\", Poke()) & \"abc\", s)", "a = s: b = Mid$(\"abc\", Poke()) & \"abc\": StrComp(b, a)"},
        {"s Like \"a*\" & Left$(\"x\", Poke() - 1)", "a = s: b = \"a*\" & Left$(\"x\", Poke() - 1): a Like b"},
    };
    for (const Case& each : cases) {
        const auto script = [](const std::string& before, const std::string& expression) {
            return "Dim s As String, list(1) As Variant\n"
                   "Function Through(x As Variant) As Variant\nThrough = x + 0\nEnd Function\n"
                   "Function Pick() As Variant\nSet Pick = probe\nEnd Function\n"
                   "Sub Main\nDim v As Variant, a As String, b As String, n As Integer\n"
                   "s = \"abcabc\": Watch s: Set v = probe: Set list(0) = probe\n" +
                   before + "Print " + expression + "; s\nEnd Sub\n";
        };
        const std::string copied = each.copied;
        const size_t last = copied.rfind(": ") + 2;
        const std::string expected = run(script(copied.substr(0, last - 2) + "\n", copied.substr(last)));
        // The object was read, and changed the text after it was copied.
        EXPECT_NE(expected.find("Abcabc"), expected.npos) << each.copied << "\n" << expected;
        EXPECT_EQ(run(script("", each.direct)), expected) << each.direct;
    }
}

}  // namespace
}  // namespace kx::test
