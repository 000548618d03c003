// The text of a listing, from hand-made modules.
#include "engine/compiler/output/listing.h"

#include <gmock/gmock.h>

#include "engine/core/symbols/builtin_catalogue.h"
#include "tests/modules/sample_module.h"

namespace kx::test {
namespace {

using compiler::ListModule;
using testing::EndsWith;
using testing::HasSubstr;

/// The lines with their line ends; one that starts with a digit is an instruction and gets its margin.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        // A dump row such as "10|  ff" also starts with a digit, so the search for '|' keeps the
        // margin off it. Only an entry's first character is tested, so one that holds several
        // source lines is judged as a whole.
        if (!line.empty() && std::isdigit(line[0]) && line.find('|') == std::string::npos)
            text += "              |     ";
        text += line + "\r\n";
    }
    return text;
}

TEST(Listing, DumpsTheConstantsInRowsOfSixteen) {
    EXPECT_EQ(ListModule({}, ""), Lines({"--- Constant Data ---", ""}));

    // 256 zeros and 20 more bytes, so the last rows start at 0x100 and 0x110. Their labels show
    // just the low byte of the offset, "00" and "10". 1F, 7F and FF are not printable ASCII and
    // appear as dots.
    const std::string bytes = std::string(256, '\0') + "\x1F 0123456789AB~\x7F\xFFxyz";
    const std::string listing = ListModule({.constants = {bytes.begin(), bytes.end()}}, "");
    EXPECT_THAT(listing, EndsWith(Lines({"f0|  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   | ................",
                                         "00|  1f 20 30 31 32 33 34 35 36 37 38 39 41 42 7e 7f   | . 0123456789AB~.",
                                         "10|  ff 78 79 7a                                       | .xyz", ""})));
}

TEST(Listing, ShowsTheNamesAndThenTheCodeBetweenItsSourceLines) {
    const std::string source = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix";
    const std::string names =
        "--- DLLs ---\r\nlib.so\r\n\r\n"
        "--- DLL Functions ---\r\nByName\r\nByOrdinal\r\n\r\n"
        "--- DLL Functions w/o Ordinals ---\r\nnamed\r\n\r\n"
        "--- Module Vars ---\r\ntotal\r\nwidget\r\ntitle\r\nitems\r\n\r\n"
        "--- Resources ---\r\nMain\r\nTwice\r\n\r\n"
        "--- Global Vars ---\r\nshared\r\n\r\n"
        "--- External Modules ---\r\nhelper\r\n\r\n"
        "--- External MOX Functions ---\r\nAssist\r\n\r\n";
    const std::string code = Lines({
        "one",
        "0  ENTER_W (151) 4 196 8 36",
        "10  PUSH_PARAM2_W (334) -52",
        "14  CVT_I_D (197)",
        "16  PUSHA_LOC_W (24) -64",
        "20  STORE8 (58)",
        "22  LEAVE (152) 0",
        "",
        "two\r\nthree\r\nfour\r\nfive",
        "0  ENTER_W (151) 4 196 0 36",
        "six",
        "10  STATEMENT_W (7) 1",
        "14  CONST_STRING_W (310) 0 0",
        "20  POP4 (60)",
        "22  PUSH_GLOBAL2_W (48) 0",
        "26  JUMPIF_FALSE_W (145) 10 [ 40 ]",
        "30  PUSHI_3 (404)",
        "32  OP_CALL (348) 8",
        "36  CALLX_W (149) 0",
        "40  LEAVE (152) 0",
        "",
    });
    EXPECT_THAT(ListModule(SampleModule(), source), EndsWith(names + code));
}

TEST(Listing, ShowsEachKindOfOperand) {
    ModuleAssembler module;
    ProcedureAssembler& main = module.procedure("Main");
    // PUSHI1N's byte is shown signed, so 255 comes out as -1.
    main.label("top").op(Op::PUSHI1N, 255).op(Op::PUSHI4, -70000).op(Op::PUSHI8, 0.25).op(Op::BUILTIN_B, 3);
    // A distance counts from the end of the word that holds it. "top" is at 10, behind ENTER_W. In
    // ON_GOTO at 32 the first distance ends at 38, and 38 - 28 = 10; the second ends at 40, and 40
    // + 25 = 65, which is "end". FOR_NEXT_I ends at 58, and 58 - 48 = 10.
    main.op(Op::ON_GOTO, "top", "end").op(Op::MAKE_LOCKLIST, 255).op(Op::FOR_NEXT_I, 0, 4, 8, 254, "top");
    main.op(Op::BREAKPT_B, 1).op(Op::RESUME, kResumeRetry).label("end");
    EXPECT_THAT(ListModule(module.assemble(), ""), HasSubstr(Lines({
                                                       "10  PUSHI1N (9) -1",
                                                       "13  PUSHI4 (11) -70000",
                                                       "19  PUSHI8 (12) .25",
                                                       "29  BUILTIN_B (101) [ 3 ] " + std::string{FindBuiltin(3).name},
                                                       "32  ON_GOTO (268) 6 ( 2 ), -28[ 10 ], 25[ 65 ]",
                                                       "40  MAKE_LOCKLIST (444) 6 255 253",
                                                       "46  FOR_NEXT_I (356) 0 4 8 254 -48 [ 10 ]",
                                                       "58  BREAKPT_B (185) 1",
                                                       "61  RESUME (161) -1",
                                                       "65  LEAVE (152) 0",
                                                   })));
}

}  // namespace
}  // namespace kx::test
