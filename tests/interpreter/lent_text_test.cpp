// A String that a builtin only reads is lent to it where it stands, past whatever works out the builtin's other
// arguments; what it reads must be what a copy taken at the same moment holds.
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
    const std::string declarations =
        "Type Named\nTitle As String\nCode As String * 4\nEnd Type\n"
        "Dim s As String, list(2) As String, r As Named\n"
        "Function Bump(t As String) As Integer\n"
        // A text that is still lent shows the change in place, even once it has been freed.
        "Mid$(t, 1, 1) = Chr$(Asc(t) Xor 32)\n"
        "t = LCase$(Mid$(t, 2)) & UCase$(Left$(t, 1))\nBump = Len(t) Mod 3 + 1\n"
        "End Function\n"
        "Function Pair(x As Variant, y As Variant) As String\nPair = x & \" \" & y\nEnd Function\n";
    std::string calls;
    for (int procedure = 0; procedure < kLines / kLinesInAProcedure; ++procedure) {
        calls += "Lines" + std::to_string(procedure) + " \"xbcx\"\n";
    }
    const auto script = [&](const std::string& body) {
        return declarations + body + "End Sub\nSub Main\ns = \"abcabc\": list(1) = \" bca \": r.Title = \"cab\"\n" +
               "r.Code = \"ab\"\n" + calls + "End Sub\n";
    };
    const std::string expected = run(script(copied));
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), kLines) << expected;
    EXPECT_EQ(run(script(direct)), expected);
}

}  // namespace
}  // namespace kx::test
