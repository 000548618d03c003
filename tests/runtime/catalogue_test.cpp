// The builtin catalogue: what compiled modules and the compiler rely on.
#include <gmock/gmock.h>
#include <kx/registration.h>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/proc_record.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using CatalogueTest = EngineTest;

// The copy owns its elements, so the matchers get an ordinary container whatever storage the span
// views.
template <class T>
std::vector<T> Listed(std::span<const T> items) {
    return {items.begin(), items.end()};
}

TEST_F(CatalogueTest, OverloadsAreChainedHighestIdFirst) {
    Instance& engine = *Instance::fromHandle(instance());
    std::vector<int> ids;
    for (const ProcRecord& record : *engine.names.registeredProcedures.find("abs")->procChain()) {
        ids.push_back(record.routineNumber);
    }
    EXPECT_THAT(ids, ElementsAre(4, 3, 2, 1, 0));

    // The whole name has to match: "Middle" contains "Mid", as "_MidAssign" does, and is still no
    // builtin.
    EXPECT_TRUE(IsBuiltinName(engine, "_MidAssign"));
    EXPECT_FALSE(IsBuiltinName(engine, "Middle"));
    // An id equal to kBuiltinCount gives an entry marked kEndId, so a caller learns of the miss
    // from the entry itself. The braces refuse, at compile time, a count that does not fit in 16
    // bits.
    EXPECT_EQ(FindBuiltin(uint16_t{kBuiltinCount}).id, BuiltinEntry::kEndId);
}

// A builtin's signatures are made when first asked for, but they stay older than what the host adds to the name.
TEST_F(CatalogueTest, AHostOverloadOfABuiltinIsNewerThanItsRows) {
    Instance& engine = *Instance::fromHandle(instance());
    const MOXTYPE types[] = {MOX_TYPE_INTEGER, MOX_TYPE_INTEGER};
    // The host registers before this test first looks at the chain. Looking first would make the
    // builtin's rows early, and the order expected below would show nothing about rows made late.
    ASSERT_EQ(MOXREGISTERDLLPROC(instance(), "Abs", 1, types, "host", 7), 0);
    std::vector<int> ids;
    for (const ProcRecord& record : *engine.names.registeredProcedures.find("abs")->procChain()) {
        // A host's record counts as -1, so its routine number cannot be mistaken for that of a
        // builtin row.
        ids.push_back(record.isBuiltin() ? record.routineNumber : -1);
    }
    EXPECT_THAT(ids, ElementsAre(-1, 4, 3, 2, 1, 0));
}

TEST_F(CatalogueTest, FramesFollowFromTheTypesButForFourEntries) {
    const BuiltinEntry& printCurrency = FindBuiltin(BuiltinId::PrintCurrency);
    EXPECT_THAT(Listed(printCurrency.argTypes()), ElementsAre(0x09, 0x184, 0x180));
    EXPECT_THAT(Listed(printCurrency.argKinds()), ElementsAre(4, 0x89, 2));
    EXPECT_EQ(printCurrency.frameBytes, 16);

    // Two types against three kinds: this entry is one of the irregular ones that the loop below
    // collects.
    const BuiltinEntry& upperBound = FindBuiltin(BuiltinId::UBound);
    EXPECT_THAT(Listed(upperBound.argTypes()), ElementsAre(0x4000, 0x80));
    EXPECT_THAT(Listed(upperBound.argKinds()), ElementsAre(4, 4, 2));

    std::vector<int> irregular;
    for (const BuiltinEntry& entry : BuiltinCatalogue()) {
        if (entry.argTypes().size() != entry.argKinds().size()) irregular.push_back(entry.id);
    }
    EXPECT_THAT(irregular, ElementsAre(99, 100, 113, 209));
}

}  // namespace
}  // namespace kx::test
