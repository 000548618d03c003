// Fails each write of a compile or a save in turn, and the sync and the rename that follow them. The call must report
// it, and leave the folder as it was.
#include <kx/engine.h>
#include <kx/host.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/files/whole_file.h"
#include "tests/faults/disk/failing_disk.h"
#include "tests/faults/shapes_host.h"
#include "tests/support/client_fixture.h"

namespace kx::test {
namespace {

class WriteFaults : public ClientTest {
protected:
    /// `save` says whether it succeeded, and changes the folder when it does.
    void failEachWriteOf(const std::function<bool()>& save) {
        const auto before = files();
        for (size_t nth = 1;; ++nth) {
            for (const Disk kind : {Disk::FailsOnce, Disk::FillsUp}) {
                disk = kind;
                callsUntilFailure = nth;
                const bool saved = save();
                callsUntilFailure = 0;
                if (!std::exchange(hasFailed, false)) {
                    EXPECT_TRUE(saved && files() != before);
                    EXPECT_GT(nth, 3u) << "a write, a sync and a rename at least";
                    return;
                }
                ASSERT_FALSE(saved) << "call " << nth;
                ASSERT_TRUE(files() == before) << "call " << nth;
            }
        }
    }

private:
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& file : std::filesystem::directory_iterator{folder.path()})
            all[file.path()] = ReadFile(file.path());
        return all;
    }
};

TEST_F(WriteFaults, CompilingAModule) {
    CompileWorkload(folder);
    folder.write(kWorkloadModule, "old");
    const ShapesHost host;
    failEachWriteOf([&] { return host.compile(kWorkloadSource, kWorkloadModule) == 0; });
    EXPECT_EQ(host.run(), 0);
}

TEST_F(WriteFaults, WritingAListing) {
    CompileWorkload(folder);
    folder.write("workload.KXM", "old");
    const ShapesHost host;
    failEachWriteOf([&] { return MOXDUMPMODULE(host.instance, kWorkloadModule) == 0; });
}

TEST_F(WriteFaults, ConvertingSavingAndCompilingAScriptFile) {
    // Every failure here is a full disk, and the call must say so whatever it was doing.
    const auto compiles = [&](uint32_t options) {
        const bool compiled = KXCOMPILE(client, "a.kxs", options);
        EXPECT_TRUE(compiled || lastError().code == 61) << lastError().code;
        return compiled;
    };
    folder.write("a.kxs", "Sub Main\nPrint \"first\"\nEnd Sub\n");
    failEachWriteOf([&] { return compiles(KX_COMPILE_CONVERT); });

    failEachWriteOf([&] {
        constexpr std::string_view kText = "Sub Main\nPrint \"second\"\nEnd Sub\n";
        HKXSTORAGE storage = nullptr;
        EXPECT_EQ(KXSTORAGEOPEN("a.kxs", KX_STORAGE_UPDATE, &storage), 0);
        KXSTORAGEREMOVE(storage, KX_SOURCE_STREAM);
        KXSTORAGEWRITE(storage, KX_CONTENTS_STREAM, kText.data(), kText.size());
        const MOXSTATUS status = KXSTORAGECOMMIT(storage);
        KXSTORAGERELEASE(storage);
        EXPECT_TRUE(status == 0 || status == 61) << status;
        return status == 0;
    });
    failEachWriteOf([&] { return compiles(0); });
    EXPECT_EQ(run("a.kxs"), "second\n");
}

TEST_F(WriteFaults, SavingATextFile) {
    const std::string path = folder.write("a.txt", "old");
    failEachWriteOf([&] { return !platform::ReplaceFile(path, "new text"); });
}

}  // namespace
}  // namespace kx::test
