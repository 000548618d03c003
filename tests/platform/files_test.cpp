/*
 * Resolves paths as scripts and hosts write them to files that exist in a scratch folder, and
 * spells native paths back for scripts. A written path yields either the native text or a
 * PathError, and the encoding passed along decides which file the same bytes name. Further tests
 * cover drives, which are mapped to folders through the system settings, the rewriting of settings
 * files, and the replacement of a file as a whole. Relative names count from the scratch folder,
 * so it has to exist before any path is resolved.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/directory_search.h"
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
    // The two names differ only in case, so an exact match has to win over one that ignores case;
    // else one of them could not be reached.
    folder.write("both/x", "");
    folder.write("both/X", "");
    folder.write("é→/Ĝ", "");

    // Each component is matched by itself. In "DATA//New.TXT" the folder is found as "data", the
    // doubled separator counts once, and the missing file keeps the case it was written in, as a
    // new file would need. "C:data" has no separator after the drive, so it starts from that
    // drive's current directory.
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
    // As a host writes them: UTF-8 where it is well-formed, else the code page, sequence by sequence.
    for (const auto& [written, native] : cases) EXPECT_EQ(ResolveHostPath(written).text, native) << written;
    // The "." goes, "both\.." cancels out, and DATA is found as "data".
    EXPECT_EQ(ResolveFullHostPath(".\\both\\..\\DATA").text, folder.path("data"));
}

TEST(Paths, WhatCannotBeNamedIsAnErrorAndNeverCut) {
    for (const ScriptEncoding encoding : {ScriptEncoding::Utf8, ScriptEncoding::Windows1252}) {
        // Linux allows 255 bytes in a component, so this is one too many.
        EXPECT_EQ(ResolvePath(std::string(256, 'x'), encoding).error, PathError::BadName);
        // Longer than the 4096 bytes that Linux takes for a path, and refused even though the
        // slashes amount to one.
        EXPECT_EQ(ResolvePath(std::string(5000, '/') + "x", encoding).error, PathError::BadName);
        // The length is given because the literal would end at its zero. Passed on to the system,
        // such a name would be cut to "a" and mean another file.
        EXPECT_EQ(ResolvePath(std::string_view{"a\0b", 3}, encoding).error, PathError::BadName);
        EXPECT_EQ(ResolvePath("Q:\\x", encoding).error, PathError::NoSuchDrive);
    }
}

TEST(Paths, OnlyTheLastComponentHasAnExtension) {
    EXPECT_EQ(WithoutExtension("/a.b/x.tar.gz"), "/a.b/x.tar");
    EXPECT_EQ(ExtensionOf("/a.b/x.tar.gz"), "gz");
    // The backslash separates too, so the dot belongs to the folder and "x" has no extension.
    EXPECT_EQ(ExtensionOf("a.b\\x"), "");
    // A drive's colon ends the prefix just as a separator does.
    EXPECT_EQ(FileNameOf("C:x.kxs"), "x.kxs");
}

TEST(Paths, AScriptPathNamesTheSameFoldersAgain) {
    // In Windows-1252 "Ã©" is two characters of the code page, which go out as they came. The code page lacks "→", so
    // that folder cannot be named: another one, "é?" or "é�", might read the same.
    const test::ScratchFolder folder;
    const std::string native = folder.path("é/Ã©/é→");
    std::filesystem::create_directories(native);
    const std::string spelt = ToScriptPath(native, 'C', ScriptEncoding::Windows1252);
    // The byte 0x81 has no character in Windows-1252, so it can mark the place of "→" without
    // being mistaken for a real name.
    EXPECT_TRUE(spelt.ends_with("\\\xE9\\\xC3\xA9\\\xE9\x81")) << spelt;
    const std::string parent = spelt.substr(0, spelt.rfind('\\'));
    // Only the last component is lost: the folders above it still resolve, "Ã©" included, which
    // must not be read as the UTF-8 for "é".
    EXPECT_EQ(ResolvePath(parent, ScriptEncoding::Windows1252).text, folder.path("é/Ã©"));
    EXPECT_EQ(ResolvePath(spelt, ScriptEncoding::Windows1252).error, PathError::Unnamed);
    const std::string inUtf8 = ToScriptPath(native, 'C', ScriptEncoding::Utf8);
    EXPECT_EQ(ResolvePath(inUtf8, ScriptEncoding::Utf8).text, native);
    EXPECT_TRUE(inUtf8.ends_with("\\é\\Ã©\\é→"));
}

TEST(Paths, AUtf8ModuleNamesFilesByTheirBytes) {
    // Beside each name that is not UTF-8 stands the file that the code page would read it as, which only a module in
    // Windows-1252 names; one in UTF-8 finds each name as the system gave it, and a search gives it back so.
    const test::ScratchFolder folder;
    for (const char* name : {"bad\xFF.txt", "bad\xC3\xBF.txt", "x\x81.txt", "x\xC2\x81.txt"}) folder.write(name, "");
    struct Case {
        std::string_view written;
        ScriptEncoding encoding;
        std::optional<std::string_view> native;
    };
    // In Windows-1252 the byte FF is "ÿ", which is C3 BF in UTF-8, so "bad\xFF.txt" names a
    // different file in each encoding. Letters around a stray byte still match whatever their
    // case, and 81 is no character of the code page, so it names nothing there.
    const Case cases[] = {
        {"bad\xFF.txt", ScriptEncoding::Utf8, "bad\xFF.txt"},
        {"BAD\xFF.TXT", ScriptEncoding::Utf8, "bad\xFF.txt"},
        {"x\x81.txt", ScriptEncoding::Utf8, "x\x81.txt"},
        {"bad\xC3\xBF.txt", ScriptEncoding::Utf8, "bad\xC3\xBF.txt"},
        {"bad\xFF.txt", ScriptEncoding::Windows1252, "bad\xC3\xBF.txt"},
        {"x\x81.txt", ScriptEncoding::Windows1252, std::nullopt},
    };
    for (const auto& [written, encoding, native] : cases) {
        const NativePath path = ResolvePath(written, encoding);
        EXPECT_EQ(path ? std::optional{path.text} : std::nullopt, native) << written;
    }

    const std::string spelt = ToScriptPath(folder.path("x\x81.txt"), 'C', ScriptEncoding::Utf8);
    EXPECT_TRUE(spelt.ends_with("\\x\x81.txt")) << spelt;
    EXPECT_EQ(ResolvePath(spelt, ScriptEncoding::Utf8).text, folder.path("x\x81.txt"));

    // Collects the names in the order of the search, which the comparisons below therefore check
    // as well.
    const auto found = [](std::string_view pattern, ScriptEncoding encoding) {
        std::vector<std::string> names;
        DirectorySearch search{pattern, 0, encoding};
        while (const auto entry = search.next()) names.push_back(entry->name);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(found("x*.*", ScriptEncoding::Utf8), (Names{"x\xC2\x81.txt", "x\x81.txt"}));
    // The file whose name is not UTF-8 is left out for a module in the code page.
    EXPECT_EQ(found("x*.*", ScriptEncoding::Windows1252), (Names{"x\xC2\x81.txt"}));
    // Even without a wildcard the pattern keeps to its bytes: the file named with "ÿ" stands
    // beside it and is not returned.
    EXPECT_EQ(found("bad\xFF.txt", ScriptEncoding::Utf8), (Names{"bad\xFF.txt"}));
}

TEST(Paths, AHostIsGivenOnlyThePathsThatUtf8SpellsAsTheModuleMeansThem) {
    struct Case {
        std::string_view written;
        ScriptEncoding encoding;
        std::optional<std::string_view> host;
    };
    // A host path that is not well-formed UTF-8 is read by the code page, so handing out
    // "bad\xFF.kxs" from a UTF-8 module would lead to the file with "ÿ"; such a path gives
    // nothing. From Windows-1252 each byte is converted, so C3 BF, being "Ã" and "¿", becomes four
    // bytes.
    const Case cases[] = {
        {"bad\xC3\xBF.kxs", ScriptEncoding::Utf8, "bad\xC3\xBF.kxs"},
        {"bad\xFF.kxs", ScriptEncoding::Utf8, std::nullopt},
        {"x\x81.kxs", ScriptEncoding::Utf8, std::nullopt},
        {"\xC3", ScriptEncoding::Utf8, std::nullopt},
        {"bad\xFF.kxs", ScriptEncoding::Windows1252, "bad\xC3\xBF.kxs"},
        {"bad\xC3\xBF.kxs", ScriptEncoding::Windows1252, "bad\xC3\x83\xC2\xBF.kxs"},
        {"x\x81.kxs", ScriptEncoding::Windows1252, std::nullopt},
    };
    for (const auto& [written, encoding, host] : cases) EXPECT_EQ(ToHostPath(written, encoding), host) << written;
}

TEST(Paths, EachDriveKeepsItsOwnDirectory) {
    const test::ScratchFolder folder;
    folder.write("disk/sub/file", "");
    // The letter is mapped to a folder and saved before the drive is first used.
    Settings system = Settings::Load(kSystemSettingsName);
    system.set("drives", "D", folder.path("disk"));
    ASSERT_TRUE(system.save());

    ASSERT_TRUE(ChangeDirectory("d:\\SUB", ScriptEncoding::Utf8));
    // Changing the directory of D does not make D the current drive, nor move C.
    EXPECT_EQ(CurrentDirectory('C'), folder.path());
    ASSERT_TRUE(ChangeDrive('d'));
    EXPECT_EQ(ToScriptPath(*CurrentDirectory('D'), 'D', ScriptEncoding::Utf8), "D:\\sub");
    // With D current, a leading backslash means the root of D, which is the folder "disk". A
    // leading slash, as in the next case, is a native path and ignores drives.
    EXPECT_EQ(ResolvePath("\\sub", ScriptEncoding::Utf8).text, folder.path("disk/sub"));
    EXPECT_EQ(ResolvePath("/sub", ScriptEncoding::Windows1252).text, "/sub");
    ASSERT_TRUE(ChangeDrive('C'));
    // A plain relative name finds "disk" again, so the process itself has moved back along with
    // the drive.
    EXPECT_TRUE(std::filesystem::exists("disk"));
    EXPECT_FALSE(ChangeDrive('Q'));
}

TEST(Settings, ASaveKeepsWhatItDoesNotChange) {
    const test::ScratchFolder folder;
    const std::string path =
        folder.write("a.ini", "; note\r\n[One]\r\n Size = 12px \r\nOld=1\r\n\r\n[Two]\r\nSize=3\r\n");
    Settings settings = Settings::Load(path);
    // Section and key are matched whatever their case, and the number is read up to the first
    // character that is no digit.
    EXPECT_EQ(settings.getNumber("one", "SIZE", 0), 12);
    EXPECT_EQ(settings.getNumber("one", "None", 7), 7);
    // Blanks at either end would be lost on reading, so such a value is saved in quotes, which get
    // takes off again.
    settings.set("One", "Find", " a\\b ");
    // Written as it is, the line break would start a line "y=1" that reads as another key; it is
    // saved as a space.
    settings.set("Three", "Key", "x\ny=1");
    settings.remove("One", "Old");
    ASSERT_TRUE(settings.save());
    // Lines that were not changed keep their blanks and the comment stays, but line ends become
    // plain newlines. The new key goes after the last one of its section, before the blank line,
    // and the new section goes to the end.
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
    // A false result is success. Writing through the link changes the file it points to; a rename
    // onto "link" would have put a plain file in its place.
    EXPECT_FALSE(ReplaceFile("link", "new"));
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(fs::status("real").permissions(), fs::perms{0640});

    // The temporary object ends with this statement and was not committed, so "real" must keep
    // "new".
    FileReplacement{"real"}.file().writeAll("never committed");
    // A rename needs write permission on the folder alone, so the file's own mode has to be looked
    // at for the replacement to be refused.
    chmod("real", 0440);
    EXPECT_TRUE(ReplaceFile("real", "refused"));
    EXPECT_EQ(folder.read("real"), "new");
    // Only "real" and "link" may be left; a forgotten temporary file would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator{"."}, {}), 2);
}

}  // namespace
}  // namespace kx::platform
