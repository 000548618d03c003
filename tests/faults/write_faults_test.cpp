// Fails each write of a compile or a save in turn, and the sync and the rename that follow them. The call must report
// it, and leave the folder as it was.
#include <kx/engine.h>
#include <kx/host.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/files/whole_file.h"
#include "tests/faults/shapes_host.h"
#include "tests/support/client_fixture.h"

namespace {

enum class Disk {
    FailsOnce,  ///< Later writes succeed, so only a caller that has kept the failure reports it.
    FillsUp     ///< Takes half of the write, and nothing after it.
};

Disk disk = Disk::FailsOnce;
size_t callsUntilFailure = 0;
bool hasFailed = false;

bool FailsNow() {
    if (callsUntilFailure == 0 || --callsUntilFailure != 0) return false;
    errno = ENOSPC;
    return hasFailed = true;
}

}  // namespace

extern "C" {

decltype(write) __real_write;
decltype(fsync) __real_fsync;
int __real_rename(const char* from, const char* to);

ssize_t __wrap_write(int file, const void* bytes, size_t count) {
    if (hasFailed && disk == Disk::FillsUp) {
        errno = ENOSPC;
        return -1;
    }
    if (!FailsNow()) return __real_write(file, bytes, count);
    return disk == Disk::FillsUp && count > 1 ? __real_write(file, bytes, count / 2) : -1;
}

int __wrap_fsync(int file) {
    return FailsNow() ? -1 : __real_fsync(file);
}

int __wrap_rename(const char* from, const char* to) {
    return FailsNow() ? -1 : __real_rename(from, to);
}
}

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
    folder.write("a.kxs", "Sub Main\nPrint \"first\"\nEnd Sub\n");
    failEachWriteOf([&] { return KXCOMPILE(client, "a.kxs", KX_COMPILE_CONVERT); });

    failEachWriteOf([&] {
        constexpr std::string_view kText = "Sub Main\nPrint \"second\"\nEnd Sub\n";
        HKXSTORAGE storage = nullptr;
        EXPECT_EQ(KXSTORAGEOPEN("a.kxs", KX_STORAGE_UPDATE, &storage), 0);
        KXSTORAGEREMOVE(storage, KX_SOURCE_STREAM);
        KXSTORAGEWRITE(storage, KX_CONTENTS_STREAM, kText.data(), kText.size());
        const MOXSTATUS status = KXSTORAGECOMMIT(storage);
        KXSTORAGERELEASE(storage);
        return status == 0;
    });
    failEachWriteOf([&] { return KXCOMPILE(client, "a.kxs", 0); });
    EXPECT_EQ(run("a.kxs"), "second\n");
}

TEST_F(WriteFaults, SavingATextFile) {
    const std::string path = folder.write("a.txt", "old");
    failEachWriteOf([&] { return !platform::ReplaceFile(path, "new text"); });
}

}  // namespace
}  // namespace kx::test
