// The default file-system hooks, their replacement, and the buffered files above them.
#include <kx/file_system.h>
#include <utime.h>

#include <climits>
#include <random>

#include "engine/core/modules/buffered_file.h"
#include "tests/core/values/value_fixture.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

class Files : public ValueFixture {
protected:
    /// The path found, from the scratch folder on, or the status.
    std::string search(uint16_t flags, const char* list, const std::string& name, int16_t size = PATH_MAX) {
        const char* const extensions[] = {"MOX", "KXS"};
        char path[PATH_MAX];
        const MOXSTATUS status = MOXFSSEARCHPATH(&instance, flags, list, name.c_str(), 2, extensions, path, size);
        return status == 0 ? std::string{path}.substr(folder.path().size() + 1) : std::to_string(status);
    }

    /// Installs hooks that note the size of each transfer, and write no more than `room` bytes in all.
    void watchTransfers(size_t room = SIZE_MAX) {
        transfers.clear();
        roomOnDisk = room;
        FileSystemHooksEx hooks;
        ASSERT_EQ(MOXGETFILESYSTEMEX(&instance, &hooks, sizeof hooks), 0);
        hooks.read = [](HMOX, HMOXFILE file, void* buffer, uint32_t count) {
            transfers.push_back(count);
            return MOXREADFILE(file, buffer, count);
        };
        hooks.write = [](HMOX, HMOXFILE file, const void* data, uint32_t count) {
            transfers.push_back(count);
            count = std::min<size_t>(count, roomOnDisk);
            roomOnDisk -= count;
            return MOXWRITEFILE(file, data, count);
        };
        ASSERT_EQ(MOXSETFILESYSTEMEX(&instance, &hooks, sizeof hooks), 0);
    }

    static inline std::vector<uint32_t> transfers;
    static inline size_t roomOnDisk;
    ScratchFolder folder;
};

TEST_F(Files, SearchGoesByDirectoryThenByExtension) {
    const std::string longFolder(200, 'd');
    folder.write(longFolder + "/deep.kxs", "");
    for (const char* name : {"here.kxs", "one/here.mox", "one/both.kxs", "two/both.mox", "two/Last.MOX", "bare",
                             "a.tar.gz", "folder.mox/x"}) {
        folder.write(name, "");
    }
    const char* list = "missing;one\\;;two";
    EXPECT_EQ(search(3, list, "here"), "here.kxs");
    EXPECT_EQ(search(2, list, "here"), "one/here.mox");
    EXPECT_EQ(search(3, list, "both"), "one/both.kxs");
    EXPECT_EQ(search(3, list, "both.mox"), "two/both.mox");
    EXPECT_EQ(search(3, list, "LAST"), "two/Last.MOX");
    EXPECT_EQ(search(0, nullptr, "TWO\\both"), "two/both.mox");
    EXPECT_EQ(search(1, nullptr, "a.tar.gz"), "a.tar.gz");
    EXPECT_EQ(search(2, longFolder.c_str(), "deep"), longFolder + "/deep.kxs");
    for (const char* absent : {"bare", "folder", "./both"}) EXPECT_EQ(search(3, list, absent), "53") << absent;
    EXPECT_EQ(search(1, list, "both"), "53");
    for (const char* bad : {"1:here", "ab:c", "ab:/c", "a.b:c"}) EXPECT_EQ(search(3, list, bad), "64") << bad;
    EXPECT_EQ(search(3, list, std::string(300, 'n')), "64");
    EXPECT_EQ(search(3, list, "here", folder.path("here.kxs").size()), "64");
}

TEST_F(Files, DefaultHooksFailPlainlyAndReplaceAFileOnlyWhenItIsComplete) {
    EXPECT_EQ(MOXOPENFILE("absent", MOX_OPEN_READ_WRITE), 0x0000FFFFu);
    EXPECT_EQ(MOXOPENFILE(".", MOX_OPEN_READ), 0x0000FFFFu);
    EXPECT_EQ(MOXCREATFILE("absent/file", 0, 0), 0x0000FFFFu);
    EXPECT_EQ(MOXCLOSEFILE(MOX_NO_FILE), -1);

    folder.write("module", "old");
    const HMOXFILE reader = MOXOPENFILE("MODULE", MOX_OPEN_READ | MOX_SHARE_DENY_WRITE);
    EXPECT_EQ(MOXOPENFILE("module", MOX_OPEN_WRITE), MOX_NO_FILE);
    EXPECT_EQ(MOXCLOSEFILE(reader), 0);

    HMOXFILE writer = MOXCREATFILE("module", 0, 0);
    EXPECT_EQ(MOXWRITEFILE(writer, nullptr, 3), -1);
    EXPECT_EQ(MOXCLOSEFILE(writer), -1);
    writer = MOXCREATFILE("module", 0, 0);
    EXPECT_EQ(MOXWRITEFILE(writer, "new", 3), 3);
    EXPECT_EQ(folder.read("module"), "old");
    EXPECT_EQ(MOXCLOSEFILE(writer), 0);
    EXPECT_EQ(folder.read("module"), "new");
}

TEST_F(Files, DateAndTimeArePackedAndTheirHookIsOptional) {
    tm local{.tm_sec = 30, .tm_min = 45, .tm_hour = 13, .tm_mday = 2, .tm_mon = 0, .tm_year = 93, .tm_isdst = -1};
    const utimbuf times{mktime(&local), mktime(&local)};
    utime(folder.write("dated", "").c_str(), &times);
    EXPECT_EQ(MOXFSFILEDATETIME(&instance, "dated"), 0x1A22'6DAFu);
    EXPECT_EQ(MOXFSFILEDATETIME(&instance, "absent"), 0u);

    FileSystemHooks hooks;
    FileSystemHooksEx otherForm;
    ASSERT_EQ(MOXGETFILESYSTEM(&instance, &hooks, sizeof hooks), 0);
    EXPECT_EQ(MOXSETFILESYSTEM(&instance, &hooks, 8), -1071);
    EXPECT_EQ(MOXSETFILESYSTEM(&instance, &hooks, offsetof(FileSystemHooks, dateTime)), 0);
    EXPECT_EQ(MOXFSFILEDATETIME(&instance, "dated"), 0u);
    EXPECT_EQ(MOXGETFILESYSTEMEX(&instance, &otherForm, sizeof otherForm), -1071);
}

TEST_F(Files, WholeBuffersGoStraightToTheHook) {
    watchTransfers();
    std::string bytes(8192, 'x');
    HMOXFSFILE file = MOXFSCREATFILE(&instance, "data", 0, 0);
    EXPECT_EQ(MOXFSWRITEFILE(file, bytes.data(), 8192), 8192u);
    EXPECT_EQ(MOXFSREADFILE(file, bytes.data(), 1), 0u);
    EXPECT_EQ(MOXFSCLOSEFILE(file), 0);
    EXPECT_EQ(MOXFSCLOSEFILE(file), 52);

    EXPECT_EQ(MOXFSOPENFILE(&instance, "absent", MOX_OPEN_READ), nullptr);
    EXPECT_EQ(MOXFSOPENFILE(&instance, "data", MOX_OPEN_READ), file);
    EXPECT_EQ(MOXFSREADFILE(file, bytes.data(), 68), 68u);
    EXPECT_EQ(MOXFSREADFILE(file, bytes.data(), 4096), 4096u);
    EXPECT_EQ(MOXFSLSEEKFILE(file, 5000, MOX_SEEK_START), 5000);
    EXPECT_EQ(MOXFSREADFILE(file, bytes.data(), 10), 10u);
    EXPECT_EQ(transfers, (std::vector<uint32_t>{8192, 2048, 2048, 2048}));
}

TEST_F(Files, RandomTransfersAndSeeksAgreeWithAPlainString) {
    std::mt19937 random{2};
    std::string model;
    BufferedFile file{instance};
    ASSERT_TRUE(file.create("data"));
    size_t position = 0;
    const auto seekSomewhere = [&](size_t beyondEnd) {
        const size_t bases[] = {0, position, model.size()};
        const int16_t origin = random() % 3;
        ASSERT_EQ(file.seek(0, MOX_SEEK_CURRENT), static_cast<int32_t>(position));
        position = random() % (model.size() + beyondEnd + 1);
        ASSERT_EQ(file.seek(static_cast<int32_t>(position - bases[origin]), origin), static_cast<int32_t>(position));
    };
    for (int step = 0; step < 200; ++step) {
        if (step % 5 == 4) seekSomewhere(0);
        std::string piece(random() % 5000, '\0');
        for (char& byte : piece) byte = static_cast<char>(random());
        ASSERT_EQ(file.write(piece.data(), piece.size()), piece.size());
        model.replace(position, piece.size(), piece);
        position += piece.size();
    }
    ASSERT_EQ(file.close(), Error::None);
    ASSERT_TRUE(folder.read("data") == model);

    ASSERT_TRUE(file.open("data"));
    position = 0;
    for (int step = 0; step < 1000; ++step) {
        if (step % 2 == 0) seekSomewhere(3000);
        std::string piece(1 + random() % 5000, '\0');
        const std::string expected = model.substr(std::min(position, model.size()), piece.size());
        const bool reachesEnd = expected.size() < piece.size();
        piece.resize(file.read(piece.data(), piece.size()));
        ASSERT_TRUE(piece == expected);
        ASSERT_EQ(file.atEnd(), reachesEnd);
        position += piece.size();
    }
    EXPECT_EQ(file.seek(-1), -1);
    EXPECT_FALSE(file.hasFailed());
}

TEST_F(Files, AShortWriteIsAFailureWhereverItHappens) {
    for (bool seeksFirst : {false, true}) {
        watchTransfers(5);
        BufferedFile file{instance};
        ASSERT_TRUE(file.create("data"));
        EXPECT_EQ(file.write("0123456789", 10), 10u);
        if (seeksFirst) {
            EXPECT_EQ(file.seek(0), -1);
        }
        EXPECT_EQ(ToStatus(file.close()), -1);
    }
}

}  // namespace
}  // namespace kx::test
