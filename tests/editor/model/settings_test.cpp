/*
 * Checks that editor settings survive saving and loading, that bad values in the file are
 * replaced, and how command lines are read and watched numbers shown. The settings tests work on
 * an ini file in a scratch folder, the others on values alone.
 */
#include <gmock/gmock.h>

#include "editor/model/command_line.h"
#include "editor/model/editor_settings.h"
#include "editor/model/watch_text.h"
#include "tests/support/scratch_folder.h"

namespace kx::editor {
namespace {

TEST(EditorSettings, RoundTrip) {
    const test::ScratchFolder folder;
    EditorSettings written = EditorSettings::Load(folder.path("e.ini"));
    written.requiresDim = written.autoIndents = false;
    written.headerFormat = " File: &f ";
    written.footerFormat = "";
    written.colors[3] = {5, 15};
    written.font = FontDescription::Parse("-16 , 0,0,0,700,1,0,0,0,0,0,0,1, \"Some Mono\"");
    // The list keeps four names, newest first, each once: "/e" pushes out "/a", and the second
    // "/c" moves to the front.
    for (const char* file : {"/a", "/b", "/c", "/d", "/e", "/c"}) written.rememberFile(file);
    // The option inSelection is deliberately set as well, since it must not come back on loading.
    ASSERT_TRUE(written.saveSearchOptions({.wraps = true, .inSelection = true}) && written.save());
    EXPECT_THAT(folder.read("e.ini"), testing::HasSubstr("Font=-16,0,0,0,700,1,0,0,0,0,0,0,1,\"Some Mono\""));

    const EditorSettings read = EditorSettings::Load(folder.path("e.ini"));
    EXPECT_TRUE(!read.requiresDim && !read.autoIndents && read.requiresSubDeclaration && read.printsLineNumbers);
    // The empty footer has to be read back as empty, not as a default.
    EXPECT_EQ(read.headerFormat + '/' + read.footerFormat, " File: &f /");
    EXPECT_EQ(read.colors, written.colors);
    EXPECT_EQ(read.font, written.font);
    EXPECT_EQ(read.search, SearchOptions{.wraps = true});
    EXPECT_THAT(read.recentFiles, testing::ElementsAre("/c", "/e", "/d", "/b"));
}

TEST(EditorSettings, BadValuesGiveWayToSoundOnes) {
    const test::ScratchFolder folder;
    const EditorSettings settings = EditorSettings::Load(
        folder.write("e.ini",
                     "[KX Misc Options]\nTabSize=-3\nKX Editor Colors=99,-1,1,2\nPasswordShift=191\n"
                     "Font=1,2,3,4,5,6,7,8,9,10,11,12,13\n[KX Find Change Options]\nWrap=2\nMatchCase=3\n"));
    EXPECT_EQ(settings.tabSize, 8);
    // The bad 99 and -1 give way to 8 and 0, the sound pair 1,2 is kept, and the six numbers the
    // file lacks are filled in.
    EXPECT_EQ(WriteEditorColors(settings.colors), "8,0,1,2,0,3,0,2,2,0");
    EXPECT_GE(settings.passwordShift, EditorSettings::kLeastPasswordShift);
    // The font has its thirteen numbers but not the quoted name after them.
    EXPECT_FALSE(settings.font);
    // Wrap=2 reads as off and MatchCase=3 as on, so being other than zero is not enough.
    EXPECT_EQ(settings.search, SearchOptions{.matchesCase = true});
}

TEST(EditorCommandLine, APathMayLookLikeOptions) {
    // The path runs to the end of its argument, so the "-!3" within it must not replace the link
    // 12.
    const EditorCommandLine parsed = ParseEditorCommandLine(std::array{"-!12", "-x", "-f/a b/my-file -!3.kxs"});
    EXPECT_EQ(parsed.link, 12);
    EXPECT_EQ(parsed.file, "/a b/my-file -!3.kxs");
    // A quoted path ends at its closing quote, and the 'c' after it is dropped.
    EXPECT_EQ(ParseEditorCommandLine(std::array{"-F\"a b\"c"}).file, "a b");
    EXPECT_EQ(ParseEditorCommandLine(std::array{"-!"}).link, 0);
}

TEST(WatchText, Numbers) {
    // The digits decide the form: 999999.5 rounds to 1000000 at six digits, one digit too many,
    // and so gets an exponent. Likewise .000001 fits in six places while 1.5E-6 would need seven.
    const std::tuple<double, int, const char*> cases[] = {
        {0, 15, "0"},         {0.5, 15, ".5"},         {-2, 15, "-2"},
        {100, 15, "100"},     {12.25, 15, "12.25"},    {1.0 / 3, 15, ".333333333333333"},
        {1e20, 15, "1D+20"},  {1e10, 6, "1E+10"},      {1234567, 6, "1.23457E+6"},
        {1e-6, 6, ".000001"}, {-1.5e-6, 6, "-1.5E-6"}, {999999.5, 6, "1E+6"},
    };
    for (const auto& [value, digits, text] : cases) EXPECT_EQ(FormatWatchNumber(value, digits), text);
}

}  // namespace
}  // namespace kx::editor
