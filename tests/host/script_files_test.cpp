#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/client_fixture.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

constexpr const char* kText = "Sub Main\r\nPrint \"hi\"\r\nEnd Sub\r\n";
constexpr const char* kOwnStream = "Binary Generic Client 0x040A";

class ScriptFiles : public ClientTest {
protected:
    void makeScript(std::string_view text = kText) {
        folder.write("a.kxs", text);
        ASSERT_TRUE(KXCOMPILE(client, "a", KX_COMPILE_CONVERT)) << lastError().text;
    }

    static void change(const std::function<void(HKXSTORAGE)>& edit) {
        HKXSTORAGE storage;
        ASSERT_EQ(KXSTORAGEOPEN("a.kxs", KX_STORAGE_UPDATE, &storage), 0);
        edit(storage);
        EXPECT_EQ(KXSTORAGECOMMIT(storage), 0);
        KXSTORAGERELEASE(storage);
    }

    /// The streams besides the text and the summary.
    static std::vector<std::string> otherStreams() {
        HKXSTORAGE storage = nullptr;
        EXPECT_EQ(KXSTORAGEOPEN("a.kxs", KX_STORAGE_READ, &storage), 0);
        std::vector<std::string> names;
        char name[32];
        while (KXSTORAGELIST(storage, names.size(), name, sizeof name) == 0) names.emplace_back(name);
        KXSTORAGERELEASE(storage);
        std::erase_if(names,
                      [](const std::string& each) { return each == KX_SOURCE_STREAM || each == KX_SUMMARY_STREAM; });
        return names;
    }

    static std::string seenByOlefile() {
        const ProgramResult result =
            RunProgram({"/usr/bin/python3", SourcePath("tests/host/read_script_file.py"), "a.kxs"});
        return result.output + result.errors;
    }
};

TEST_F(ScriptFiles, AnIndependentReaderUnderstandsThem) {
    makeScript();
    EXPECT_EQ(seenByOlefile(),
              "6662ED40-0DC7-101B-A666-04021C007002\n"
              "['Binary Generic Client 0x040A', 'Source', 'SummaryInformation']\n"
              "b'Sub Main\\r\\nPrint \"hi\"\\r\\nEnd Sub\\r\\n'\n"
              "order [4, 2, 6, 18] revision 1\n"
              "property 20 = 0x0200040A\n");

    folder.write("a.kxs", kText);
    ASSERT_TRUE(KXCOMPILE(client, "a.kxs", KX_COMPILE_CONVERT | KX_COMPILE_KEEP_CONTENTS));
    EXPECT_THAT(seenByOlefile(), testing::AllOf(HasSubstr("'CONTENTS'"), HasSubstr("0x0100040A")));
    EXPECT_EQ(run("a"), "hi\n");
}

TEST_F(ScriptFiles, EachHostVersionKeepsItsOwnModule) {
    makeScript();
    change([](HKXSTORAGE storage) { KXSTORAGEWRITE(storage, "Notes", "x", 1); });
    const auto written = fs::last_write_time("a.kxs") - std::chrono::hours{5};
    fs::last_write_time("a.kxs", written);

    restartAs("2.0");
    EXPECT_EQ(run("a.kxs"), "hi\n");
    EXPECT_THAT(otherStreams(), UnorderedElementsAre(kOwnStream, "Binary 2.0", "Notes"));
    ASSERT_TRUE(KXCOMPILE(client, "a.kxs", KX_COMPILE_REMOVE_OTHERS));
    EXPECT_THAT(otherStreams(), UnorderedElementsAre("Binary 2.0", "Notes"));
    EXPECT_EQ(fs::last_write_time("a.kxs"), written);

    restartAs(std::string(25, 'v'));
    EXPECT_EQ(run("a.kxs"), "error -1012@0");
}

TEST_F(ScriptFiles, AFailedCompileRemovesTheStaleModuleButACheckTouchesNothing) {
    makeScript();
    change([](HKXSTORAGE storage) {
        KXSTORAGEREMOVE(storage, KX_SOURCE_STREAM);
        KXSTORAGEWRITE(storage, KX_CONTENTS_STREAM, "Sub Main\nWend\nEnd Sub\n", 22);
    });
    const std::string before = folder.read("a.kxs");
    EXPECT_FALSE(KXCOMPILE(client, "a.kxs", KX_COMPILE_CHECK_ONLY | KX_COMPILE_REMOVE_OTHERS));
    EXPECT_EQ(lastError().line, 2);
    EXPECT_EQ(lastError().module, folder.path("a.kxs"));
    EXPECT_EQ(folder.read("a.kxs"), before);
    EXPECT_EQ(run("a.kxs"), "hi\n");

    EXPECT_FALSE(KXCOMPILE(client, "a.kxs", 0));
    EXPECT_THAT(otherStreams(), UnorderedElementsAre(KX_CONTENTS_STREAM));
}

TEST_F(ScriptFiles, OnlyTheFileNamedIsEverConverted) {
    const std::string main = "'$INCLUDE: \"words.inc\"\nSub Main\nPrint Word\nEnd Sub\n",
                      words = "Const Word = \"hi\"\n";
    folder.write("sub/b.kxs", main);
    folder.write("sub/words.inc", words);
    EXPECT_EQ(run("sub\\B"), "hi\n");
    EXPECT_TRUE(KXCOMPILE(client, "sub/b", 0));
    EXPECT_TRUE(KXCOMPILE(client, "sub/b", KX_COMPILE_CONVERT | KX_COMPILE_CHECK_ONLY));
    EXPECT_EQ(folder.read("sub/b.kxs"), main);

    EXPECT_TRUE(KXCOMPILE(client, "sub/b", KX_COMPILE_CONVERT));
    EXPECT_TRUE(KXISSCRIPT(nullptr, "sub/b.kxs", nullptr));
    EXPECT_EQ(folder.read("sub/words.inc"), words);
}

TEST_F(ScriptFiles, ADamagedModuleIsCompiledAgainFromTheText) {
    makeScript();
    const auto module = [](HKXSTORAGE storage) {
        const void* bytes = nullptr;
        size_t length = 0;
        EXPECT_EQ(KXSTORAGEREAD(storage, kOwnStream, &bytes, &length), 0);
        return std::string{static_cast<const char*>(bytes), length};
    };
    std::string written;
    change([&](HKXSTORAGE storage) { written = module(storage); });
    ASSERT_GT(written.size(), 100u);

    const std::function<void(std::string&)> damages[] = {
        [](std::string& bytes) { bytes[5] ^= 0x01; },                           // the checksum
        [](std::string& bytes) { bytes.replace(1, 7, std::string(7, '\0')); },  // no checksum at all
        [](std::string& bytes) { bytes[90] ^= 0x40; },                          // the tables
        [](std::string& bytes) { bytes[bytes.size() - 9] ^= 0xFF; },
        [](std::string& bytes) { bytes.resize(bytes.size() - 1); },
    };
    for (const auto& damage : damages) {
        std::string damaged = written;
        damage(damaged);
        change([&](HKXSTORAGE storage) { KXSTORAGEWRITE(storage, kOwnStream, damaged.data(), damaged.size()); });
        EXPECT_EQ(run("a"), "hi\n");
        change([&](HKXSTORAGE storage) { EXPECT_EQ(module(storage), written); });

        // Without its text, a script file cannot be mended.
        change([&](HKXSTORAGE storage) {
            KXSTORAGEWRITE(storage, kOwnStream, damaged.data(), damaged.size());
            KXSTORAGEREMOVE(storage, KX_SOURCE_STREAM);
        });
        EXPECT_THAT(run("a"), testing::AnyOf("error -1013@0", "error -1012@0"));
        makeScript();
    }
}

TEST_F(ScriptFiles, AReadOnlyFileRunsUnchanged) {
    makeScript();
    restartAs("2.0");
    chmod("a.kxs", 0444);
    chmod(".", 0777);
    const std::string before = folder.read("a.kxs");

    constexpr uid_t kNobody = 65534;
    const uid_t user = geteuid();
    ASSERT_EQ(seteuid(user == 0 ? kNobody : user), 0);
    EXPECT_EQ(run("a.kxs"), "hi\n");
    EXPECT_FALSE(KXCOMPILE(client, "a.kxs", 0));
    EXPECT_EQ(static_cast<uint16_t>(lastError().code), 45523);
    ASSERT_EQ(seteuid(user), 0);
    EXPECT_EQ(folder.read("a.kxs"), before);
}

TEST_F(ScriptFiles, AWriteThatFailsHalfWayLeavesTheFileAsItWas) {
    const auto compileOnFullDisk = [&](rlim_t room, uint32_t options) {
        const std::string before = folder.read("a.kxs");
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{room, limit.rlim_max};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const bool succeeded = KXCOMPILE(client, "a.kxs", options);
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(folder.read("a.kxs"), before);
        EXPECT_EQ(std::distance(fs::directory_iterator{"."}, {}), 1);
        return lastError().code;
    };
    folder.write("a.kxs", kText);
    EXPECT_EQ(static_cast<uint16_t>(compileOnFullDisk(1000, KX_COMPILE_CONVERT)), 45519);
    makeScript();
    for (rlim_t room = 0; room < fs::file_size("a.kxs"); room += 500) EXPECT_EQ(compileOnFullDisk(room, 0), -2245);
}

TEST_F(ScriptFiles, ACompileCannotOverwriteASaveInProgress) {
    makeScript();
    change([&](HKXSTORAGE) {
        EXPECT_FALSE(KXCOMPILE(client, "a.kxs", 0));
        EXPECT_EQ(static_cast<uint16_t>(lastError().code), 45523);
        EXPECT_EQ(run("a.kxs"), "hi\n");
    });
}

TEST_F(ScriptFiles, WhatIsNoScriptSaysWhy) {
    makeScript();
    folder.write("text.kxs", kText);
    folder.write("damaged.kxs", folder.read("a.kxs").substr(0, 700));
    const KXCLASSID script{{KX_SCRIPT_CLASS_ID}};
    for (const std::string name : {"other.kxs", "empty.kxs"}) {
        HKXSTORAGE storage;
        ASSERT_EQ(KXSTORAGECREATEFILE(name.c_str(), &storage), 0);
        if (name == "empty.kxs") KXSTORAGESETCLASS(storage, &script);
        ASSERT_EQ(KXSTORAGECOMMIT(storage), 0);
        KXSTORAGERELEASE(storage);
    }

    const struct {
        std::string path;
        int32_t kind;
        MOXSTATUS compile;
    } cases[] = {{"a.kxs", 0, 0},
                 {"text.kxs", -20011, 0},
                 {"other.kxs", -20012, -20012},
                 {"empty.kxs", 0, -20016},
                 {"missing.kxs", 53, 53},
                 {"damaged.kxs", -1012, -1012},
                 {"", -20002, -20002},
                 {std::string(300, 'x'), -20011, 64}};
    for (const auto& [path, kind, compile] : cases) {
        int32_t reason = 1;
        EXPECT_EQ(KXISSCRIPT(client, path.c_str(), &reason), kind == 0) << path;
        EXPECT_EQ(reason, kind) << path;
        EXPECT_EQ(KXCOMPILE(client, path.c_str(), 0), compile == 0) << path;
        EXPECT_EQ(lastError().code, compile) << path;
    }
}

TEST_F(ScriptFiles, AScriptCannotForgeAStorageName) {
    EXPECT_THAT(runText("'$INCLUDE: \"\5VVVVVV\"\nSub Main\nEnd Sub\n"), testing::StartsWith("error "));
}

}  // namespace
}  // namespace kx::test
