#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/paths.h"
#include "platform/files/settings.h"
#include "platform/files/whole_file.h"
#include "tests/support/scratch_folder.h"

namespace kx::platform {
namespace {

TEST(Paths, WrittenPathsFindTheirFiles) {
    const test::ScratchFolder folder;
    const std::string deep(200, 'd');
    for (const std::string& name : {std::string{"data/long name.json"}, deep + "/a.tar.gz", std::string{"日本/École"}})
        folder.write(name, "");
    folder.write("both/x", "");
    folder.write("both/X", "");
    folder.write("é→/Ĝ", "");

    const std::pair<std::string, std::string> cases[] = {
        {"Data\\LONG name.json", "data/long name.json"},
        {deep + "\\A.TAR.GZ", deep + "/a.tar.gz"},
        {"DATA//New.TXT", "data/New.TXT"},
        {"both\\x", "both/x"},
        {"BOTH\\X", "both/X"},
        {"日本\\\xE9"
         "cole",
         "日本/École"},
        {"É→\\Ĝ", "é→/Ĝ"},  // a letter beside a character that the code page lacks, which has no other case
        {"É→\\Č", "é→/Č"},
        {"c:" + folder.path("DATA"), folder.path("data")},
        {"C:data", folder.path("data")},
        {"\\", "/"},
    };
    for (const auto& [written, native] : cases) EXPECT_EQ(ResolvePath(written).text, native) << written;
    EXPECT_EQ(ResolveFullPath(".\\both\\..\\DATA").text, folder.path("data"));
}

TEST(Paths, WhatCannotBeNamedIsAnErrorAndNeverCut) {
    EXPECT_EQ(ResolvePath(std::string(256, 'x')).error, PathError::BadName);
    EXPECT_EQ(ResolvePath(std::string(5000, '/') + "x").error, PathError::BadName);
    EXPECT_EQ(ResolvePath(std::string_view{"a\0b", 3}).error, PathError::BadName);
    EXPECT_EQ(ResolvePath("Q:\\x").error, PathError::NoSuchDrive);
}

TEST(Paths, OnlyTheLastComponentHasAnExtension) {
    EXPECT_EQ(WithoutExtension("/a.b/x.tar.gz"), "/a.b/x.tar");
    EXPECT_EQ(ExtensionOf("/a.b/x.tar.gz"), "gz");
    EXPECT_EQ(ExtensionOf("a.b\\x"), "");
    EXPECT_EQ(FileNameOf("C:x.kxs"), "x.kxs");
}

TEST(Paths, AScriptPathNamesTheSameFoldersAgain) {
    // In Windows-1252 "Ã©" is two characters of the code page, which go out as they came. The code page lacks "→", so
    // that folder cannot be named: another one, "é?" or "é�", might read the same.
    const test::ScratchFolder folder;
    const std::string native = folder.path("é/Ã©/é→");
    std::filesystem::create_directories(native);
    const std::string spelt = ToScriptPath(native, 'C', ScriptEncoding::Windows1252);
    EXPECT_TRUE(spelt.ends_with("\\\xE9\\\xC3\xA9\\\xE9\x81")) << spelt;
    const std::string parent = spelt.substr(0, spelt.rfind('\\'));
    EXPECT_EQ(ResolvePath(parent, ScriptEncoding::Windows1252).text, folder.path("é/Ã©"));
    EXPECT_EQ(ResolvePath(spelt, ScriptEncoding::Windows1252).error, PathError::Unnamed);
    EXPECT_EQ(ResolvePath(ToScriptPath(native)).text, native);
    EXPECT_EQ(ToScriptPath(native, 'C', ScriptEncoding::Utf8), ToScriptPath(native));
    EXPECT_TRUE(ToScriptPath(native).ends_with("\\é\\Ã©\\é→"));
}

TEST(Paths, EachDriveKeepsItsOwnDirectory) {
    const test::ScratchFolder folder;
    folder.write("disk/sub/file", "");
    Settings system = Settings::Load(kSystemSettingsName);
    system.set("drives", "D", folder.path("disk"));
    ASSERT_TRUE(system.save());

    ASSERT_TRUE(ChangeDirectory("d:\\SUB"));
    EXPECT_EQ(CurrentDirectory('C'), folder.path());
    ASSERT_TRUE(ChangeDrive('d'));
    EXPECT_EQ(ToScriptPath(*CurrentDirectory('D'), 'D'), "D:\\sub");
    EXPECT_EQ(ResolvePath("\\sub").text, folder.path("disk/sub"));
    EXPECT_EQ(ResolvePath("/sub").text, "/sub");
    ASSERT_TRUE(ChangeDrive('C'));
    EXPECT_TRUE(std::filesystem::exists("disk"));
    EXPECT_FALSE(ChangeDrive('Q'));
}

TEST(Settings, ASaveKeepsWhatItDoesNotChange) {
    const test::ScratchFolder folder;
    const std::string path =
        folder.write("a.ini", "; note\r\n[One]\r\n Size = 12px \r\nOld=1\r\n\r\n[Two]\r\nSize=3\r\n");
    Settings settings = Settings::Load(path);
    EXPECT_EQ(settings.getNumber("one", "SIZE", 0), 12);
    EXPECT_EQ(settings.getNumber("one", "None", 7), 7);
    settings.set("One", "Find", " a\\b ");
    settings.set("Three", "Key", "x\ny=1");
    settings.remove("One", "Old");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(folder.read("a.ini"),
              "; note\n[One]\n Size = 12px \nFind=\" a\\b \"\n\n[Two]\nSize=3\n\n[Three]\nKey=x y=1\n");
    EXPECT_EQ(Settings::Load(path).get("One", "Find"), " a\\b ");
}

TEST(FileReplacement, KeepsModeAndLinkAndRefusesAReadOnlyFile) {
    namespace fs = std::filesystem;
    const test::ScratchFolder folder;
    folder.write("real", "old");
    chmod("real", 0640);
    fs::create_symlink("real", "link");
    EXPECT_FALSE(ReplaceFile("link", "new"));
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(fs::status("real").permissions(), fs::perms{0640});

    FileReplacement{"real"}.file().writeAll("never committed");
    chmod("real", 0440);
    EXPECT_TRUE(ReplaceFile("real", "refused"));
    EXPECT_EQ(folder.read("real"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator{"."}, {}), 2);
}

}  // namespace
}  // namespace kx::platform
