// Fails each allocation of the engine's heaps in turn. The step that meets the failure reports it or does without;
// it gives no wrong result, leaks nothing, and works when it is tried again.
#include <gmock/gmock.h>
#include <kx/engine.h>
#include <kx/host.h>

#include <functional>

#include "engine/core/heap/heap.h"
#include "tests/embedding/shapes/shapes.h"
#include "tests/faults/shapes_host.h"
#include "tests/faults/workload.h"
#include "tests/support/client_fixture.h"

namespace kx::test {
namespace {

using testing::AnyOf;

constexpr MOXSTATUS kOutOfMemory = 7;
constexpr MOXSTATUS kInternalError = 51;

/// Runs a step with one of its allocations failing.
class Fault {
public:
    explicit Fault(size_t nth) : nth_(nth) {}

    MOXSTATUS during(const std::function<MOXSTATUS()>& step) {
        FailNthAllocation(nth_);
        const MOXSTATUS status = step();
        happened = !AllocationFailureIsPending();
        FailNthAllocation(0);
        return status;
    }

    bool happened = false;

private:
    size_t nth_;
};

/// Makes an attempt for each allocation of its step, and gives their number. An attempt ends what it has started.
size_t ForEachAllocation(const std::function<void(Fault&)>& attempt) {
    Fault none{0};
    attempt(none);  // What the process sets up once is no leak.
    const size_t blocks = LiveBlockCount();
    for (size_t nth = 1;; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        Fault fault{nth};
        attempt(fault);
        EXPECT_EQ(LiveBlockCount(), blocks);
        EXPECT_EQ(ShapesAlive(), 0);
        if (!fault.happened || testing::Test::HasFailure()) return nth - 1;
    }
}

class AllocationFaults : public testing::Test {
protected:
    AllocationFaults() { CompileWorkload(folder); }

    const ScratchFolder folder;
};

TEST_F(AllocationFaults, CreatingAnInstanceAndAThread) {
    const size_t count = ForEachAllocation([](Fault& fault) {
        HMOX instance = nullptr;
        HMOXTHREAD thread = nullptr;
        const MOXSTATUS status = fault.during([&] {
            const MOXSTATUS created = MOXINITIATEEX(&instance, 0, 4);
            EXPECT_EQ(instance == nullptr, created != 0);
            return created != 0 ? created : MOXCREATETHREAD(instance, &thread);
        });
        EXPECT_THAT(status, AnyOf(0, kOutOfMemory, kInternalError));
        EXPECT_EQ(thread == nullptr, status != 0);
        EXPECT_EQ(instance != nullptr ? MOXTERMINATE(instance) : 0, 0);
    });
    EXPECT_GT(count, 1u);
}

TEST_F(AllocationFaults, Compiling) {
    const std::string module = folder.read(kWorkloadModule);
    const size_t count = ForEachAllocation([&](Fault& fault) {
        ShapesHost host;
        folder.write(kWorkloadModule, "old");
        const MOXSTATUS status = fault.during([&] { return host.compile(kWorkloadSource, kWorkloadModule); });
        ASSERT_THAT(status, AnyOf(0, kOutOfMemory));
        EXPECT_TRUE(folder.read(kWorkloadModule) == (status == 0 ? module : "old"));
        EXPECT_EQ(host.compile(kWorkloadSource, kWorkloadModule), 0);
        EXPECT_TRUE(folder.read(kWorkloadModule) == module);
    });
    EXPECT_GT(count, 1u);
}

TEST_F(AllocationFaults, Loading) {
    const size_t count = ForEachAllocation([](Fault& fault) {
        ShapesHost host;
        HMOXMODULE module = 0;
        const MOXSTATUS status = fault.during([&] { return MOXLOAD(host.instance, kWorkloadModule, &module); });
        ASSERT_THAT(status, AnyOf(0, kOutOfMemory));
        EXPECT_EQ(MOXFINDMODULE(host.instance, "workload", &module) == 0, status == 0);
        EXPECT_EQ(host.run(), 0);
        EXPECT_EQ(ShapesHost::printed, kWorkloadOutput);
    });
    EXPECT_GT(count, 1u);
}

TEST_F(AllocationFaults, Running) {
    size_t keptByARun = 0;
    const size_t count = ForEachAllocation([&](Fault& fault) {
        ShapesHost host;
        const MOXSTATUS status = fault.during([&] { return host.run(); });
        ASSERT_THAT(status, AnyOf(0, kOutOfMemory));
        EXPECT_THAT(kWorkloadOutput, testing::StartsWith(ShapesHost::printed));
        EXPECT_TRUE(status != 0 || ShapesHost::printed == kWorkloadOutput);

        // Ending the instance would sweep up what the failure has lost, so the blocks are counted before that.
        host.abandonRun();
        EXPECT_EQ(host.run(), 0);
        EXPECT_EQ(ShapesHost::printed, kWorkloadOutput);
        if (keptByARun == 0) keptByARun = LiveBlockCount();
        EXPECT_EQ(LiveBlockCount(), keptByARun);
    });
    EXPECT_GT(count, 100u);
}

using ClientAllocationFaults = ClientTest;

TEST_F(ClientAllocationFaults, CompilingAndRunningOnDemand) {
    folder.write("inner.kxs", "Sub Main\nPrint \"inner \" & Command$\nEnd Sub\n");
    folder.write("outer.kxs", "Sub Main\nDim v\nv = \"run\" & 1\nqzRunScript \"inner\", v\nPrint v\nEnd Sub\n");
    const size_t count = ForEachAllocation([&](Fault& fault) {
        printed.clear();
        if (fault.during([&] { return KXRUN(client, "outer", "arguments", 0, 0); })) {
            EXPECT_EQ(printed, "inner run1\nrun1\n");
        } else {
            EXPECT_EQ(lastError().code, kOutOfMemory);
        }
    });
    EXPECT_GT(count, 1u);
}

}  // namespace
}  // namespace kx::test
