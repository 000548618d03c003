// A host that runs for months starts and ends instances all the time, or runs one long script, and must not grow by it.
#include <kx/engine.h>
#include <malloc.h>

#include <filesystem>

#include "engine/core/heap/heap.h"
#include "engine/core/values/object_handle.h"
#include "tests/faults/shapes_host.h"
#include "tests/support/client_fixture.h"

extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace kx::test {
namespace {

constexpr int kInstanceCount = 1000;

/// The handles of dead objects are reused in batches, so the table is measured when it has just been through that.
size_t HandlesAfterCollecting() {
    static uintptr_t lastObject = 0;
    // The first collection spares every handle that was given out since the one before.
    for (int collections = 0; collections < 2;) {
        const size_t count = ObjectHandleCount();
        HandleOfObject(reinterpret_cast<void*>(++lastObject));
        collections += ObjectHandleCount() <= count;
    }
    return ObjectHandleCount();
}

struct Resources {
    size_t handles = HandlesAfterCollecting();
    size_t blocks = LiveBlockCount();
    size_t lowPages = platform::LowPagesInUse();
    ptrdiff_t descriptors = std::distance(std::filesystem::directory_iterator{"/proc/self/fd"}, {});
    size_t bytes = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes()
                                                           : mallinfo2().uordblks + mallinfo2().hblkhd;
};

void ExpectFlatOver(const std::function<void()>& lifetime) {
    constexpr int kWarmUps = 20;
    for (int count = 0; count < kWarmUps; ++count) lifetime();
    const Resources before;
    for (int count = 0; count < kInstanceCount && !testing::Test::HasFailure(); ++count) lifetime();
    const Resources after;

    EXPECT_LT(after.handles, before.handles + kInstanceCount / 10);
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.lowPages, before.lowPages);
    EXPECT_EQ(after.descriptors, before.descriptors);
    // The allocator's caches come and go. The smallest block, lost once by each instance, would be more than this.
    EXPECT_LT(after.bytes, before.bytes + 16 * kInstanceCount);
}

TEST(LongRun, EndsWithTheMemoryItHadAfterItsFirstThousandRounds) {
    const ScratchFolder folder;
    folder.write("long.mox", R"(
Type Entry
    Title As String
    Value As Variant
    Owner As Shape
End Type
Function Titled(n As Long) As String
    Titled = "entry " & (n Mod 10)
End Function
Sub Main
    Dim n As Long, list() As Entry, copy As Entry, v
    For n = 1 To 1000000
        ReDim list(n Mod 4)
        list(0).Title = UCase$(Titled(n))
        list(0).Value = Left$(list(0).Title, 3) & "!"
        Set list(0).Owner = New Shape
        copy = list(0)
        v = copy.Value & copy.Title
        If n = 1000 Or n = 1000000 Then Print v
    Next
End Sub
)");
    static std::vector<Resources> measured;
    measured.reserve(2);
    const ShapesHost host;
    MOXSETUSERIOCALLBACK(host.instance, [](const StringDescr*, StringDescr*) -> int16_t {
        measured.emplace_back();
        return 0;
    });
    ASSERT_EQ(host.compile("long.mox", kWorkloadModule), 0);
    ASSERT_EQ(host.run(), 0);

    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[1].blocks, measured[0].blocks);
    EXPECT_EQ(measured[1].lowPages, measured[0].lowPages);
    EXPECT_LT(measured[1].handles, measured[0].handles + 100);
    EXPECT_LT(measured[1].bytes, measured[0].bytes + 64 * 1024);
}

using ManyInstances = ClientTest;

TEST_F(ManyInstances, EndedInTheMiddleOfTheirWorkLeaveNothing) {
    folder.write("busy.mox", R"(
Global words() As String
Sub Main
    Dim v
    ReDim words(40)
    words(3) = String$(20000, "x")
    v = words(3) & "y"
    Open "busy.mox" For Input As #1
    Error 5
End Sub
)");
    ASSERT_EQ(ShapesHost{}.compile("busy.mox", kWorkloadModule), 0);
    ExpectFlatOver([] {
        const ShapesHost host;
        EXPECT_EQ(host.compile("busy.mox", nullptr), 0);
        EXPECT_EQ(host.run(), 5);
    });
}

TEST_F(ManyInstances, OfClientsLeaveNothing) {
    ExpectFlatOver([&] {
        restartAs("");
        EXPECT_EQ(runText("Sub Main\nPrint \"hi\"\nEnd Sub\n"), "hi\n");
    });
}

}  // namespace
}  // namespace kx::test
