// The name table, symbol numbers, name lists and attached state.
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "engine/core/symbols/name_list.h"
#include "engine/core/symbols/symbol_table.h"
#include "tests/symbols/symbols_fixture.h"

namespace {

/// While not 0, the allocations left before operator new refuses one.
std::atomic<size_t> allocationsBeforeRefusal{0};
/// While set, operator new refuses every allocation.
std::atomic<bool> refusingAll{false};

}  // namespace

// This program's operator new, which can be told to refuse, as memory that runs out does.
void* operator new(size_t size) {
    if (refusingAll || (allocationsBeforeRefusal != 0 && --allocationsBeforeRefusal == 0)) throw std::bad_alloc{};
    if (void* const block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc{};
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace kx::test {
namespace {

using testing::ElementsAre;

class Tables : public SymbolsTest {
protected:
    moxSymbol& insert(moxSymbolTable& table, const std::string& name, SymbolKind kind = SymbolKind::Other) {
        return table.insert(std::make_unique<moxSymbol>(instance, true, name, kind));
    }
    uint16_t addType(bool permanent) {
        return instance.names.typesFor(permanent)
            .insert(std::make_unique<moxProcSymbol>(instance, permanent, ""))
            .number();
    }
};

TEST_F(Tables, TheHashIsTheOneThatModulesStore) {
    EXPECT_EQ(SymbolNameHash(""), 0);
    EXPECT_EQ(SymbolNameHash("A"), 0x0C41);
    EXPECT_EQ(SymbolNameHash("Shape"), 0x32CF);
    EXPECT_EQ(SymbolNameHash("LongerThanOneCycle\xC9"), 0x661F);
    EXPECT_EQ(SymbolNameHash("Shape", true), 0xC2EF);
    const std::string stem(38, 'x');
    EXPECT_NE(SymbolNameHash(stem + "a"), SymbolNameHash(stem + "b"));
    EXPECT_EQ(SymbolNameHash(stem + "xa"), SymbolNameHash(stem + "xb"));
}

TEST_F(Tables, KeepsOrderAndFindsEverythingThroughGrowthAndRemoval) {
    constexpr int kCount = 3000;
    moxSymbolTable table;
    for (int number = 0; number < kCount; ++number) insert(table, "Name" + std::to_string(number));
    int number = 0;
    for (moxSymbol& symbol : table) {
        ASSERT_EQ(symbol.name(), "Name" + std::to_string(number));
        if (number++ % 3 != 1) table.remove(symbol);
    }
    EXPECT_EQ(table.size(), kCount / 3);
    for (number = 0; number < kCount; ++number) {
        ASSERT_EQ(table.find("NAME" + std::to_string(number)) != nullptr, number % 3 == 1) << number;
    }
}

TEST_F(Tables, Namesakes) {
    moxSymbolTable table;
    insert(table, "x", SymbolKind::Placeholder);
    moxSymbol& first = insert(table, "X");
    EXPECT_EQ(table.size(), 1);
    moxSymbol& second = insert(table, "x");
    table.reserve(100);
    EXPECT_EQ(table.find("x"), &first);
    table.remove(first);
    EXPECT_EQ(table.find("x"), &second);

    const std::string stem(39, 'x');
    insert(table, stem + "a");
    EXPECT_EQ(table.find(stem + "b"), nullptr);

    moxSymbolTable exact{true};
    EXPECT_EQ(exact.remove(second), nullptr);
    insert(exact, "libz.so");
    EXPECT_EQ(exact.find("LIBZ.SO"), nullptr);
}

// A compile's numbers are reused at once; that of a type which the host let go waits behind every fresh number.
TEST_F(Tables, ACompilesNumbersComeBackFirst) {
    const uint16_t permanent = addType(true);
    const uint16_t local = addType(false);
    EXPECT_NE(permanent, 0);
    ClearModuleSymbols(instance);
    instance.names.registeredTypes.clear();
    EXPECT_EQ(SymbolByNumber(instance, local), nullptr);
    EXPECT_EQ(SymbolByNumber(instance, permanent), nullptr);
    EXPECT_EQ(addType(true), local);
    EXPECT_GT(addType(true), local);
}

// Each allocation of handing numbers out is refused in turn. Every number handed out before or after has its slot and
// finds its symbol, and giving back a compile's numbers needs no memory, since destructors do it.
TEST_F(Tables, NumbersStaySoundWhenMemoryRunsOutWhileTheyAreHandedOut) {
    std::vector<moxProcSymbol*> symbols;
    for (int count = 0; count < 24; ++count) symbols.push_back(SymbolByNumber(instance, addType(true)));
    bool refused = true;
    for (size_t nth = 1; refused; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        moxSymbolIndex index;
        std::vector<std::pair<uint16_t, moxProcSymbol*>> given;
        allocationsBeforeRefusal = nth;
        for (size_t at = 0; at < symbols.size(); ++at) {
            try {
                given.emplace_back(index.add(*symbols[at], at % 3 != 0), symbols[at]);
            } catch (const std::bad_alloc&) {
                allocationsBeforeRefusal = 0;
            }
        }
        refused = allocationsBeforeRefusal == 0;
        allocationsBeforeRefusal = 0;
        for (const auto& [number, symbol] : given) EXPECT_EQ(index.find(number), symbol) << number;

        refusingAll = true;
        EXPECT_NO_THROW(index.releasePending());
        refusingAll = false;
    }
}

// Random steps from a fixed seed, against a model of who names which number: a number is handed out only when its
// type is gone, its compile is over and nothing holds it, fresh numbers before those given up, and exactly when one is
// left. Giving numbers up and holding them needs no memory, since destructors and releases do it.
TEST_F(Tables, NoNumberIsHandedOutWhileAnythingNamesIt) {
    constexpr size_t kNumbers = 10879;
    moxProcSymbol& lasting = *SymbolByNumber(instance, addType(true));
    moxProcSymbol& local = *SymbolByNumber(instance, addType(false));
    moxSymbolIndex index;

    // The model. A number cannot be handed out while it has a reason: its type lives, its compile runs, or it is held.
    struct Number {
        int reasons = 0;
        bool live = false;
        bool permanent = false;
        bool pending = false;
        bool released = false;  ///< Given back by a compile, and not handed out since.
        bool handedOut = false;
        size_t place = 0;  ///< In `live`.
    };
    std::vector<Number> numbers(65536);
    std::vector<uint16_t> live;
    std::vector<uint16_t> pending;
    std::vector<uint16_t> holds;  // One entry for each hold.
    size_t unavailable = 0;
    size_t handedOut = 0;
    const auto name = [&](uint16_t number) { unavailable += numbers[number].reasons++ == 0; };
    const auto unname = [&](uint16_t number) { unavailable -= --numbers[number].reasons == 0; };
    const auto takeAt = [](std::vector<uint16_t>& list, size_t at) {
        const uint16_t taken = list[at];
        list[at] = list.back();
        list.pop_back();
        return taken;
    };
    const auto withoutMemory = [](const auto& step) {
        refusingAll = true;
        step();
        refusingAll = false;
    };
    const auto forget = [&](uint16_t number) {
        Number& model = numbers[number];
        withoutMemory([&] { index.forget(number, model.permanent ? lasting : local); });
        model.live = false;
        numbers[live.back()].place = model.place;
        takeAt(live, model.place);
        unname(number);
    };

    std::mt19937 random{34};
    for (int step = 0; step < 200'000; ++step) {
        SCOPED_TRACE(step);
        const unsigned choice = random() % 20;
        if (choice < 8) {
            const bool permanent = choice < 5;
            const uint16_t number = index.add(permanent ? lasting : local, permanent);
            ASSERT_EQ(number == 0, unavailable == kNumbers);
            if (number == 0) continue;
            Number& model = numbers[number];
            ASSERT_EQ(model.reasons, 0) << number;
            // A number used before that no compile gave back: then every fresh one went first.
            if (model.handedOut && !model.released) {
                ASSERT_EQ(handedOut, kNumbers);
            }
            handedOut += !model.handedOut;
            model = {
                .live = true, .permanent = permanent, .pending = !permanent, .handedOut = true, .place = live.size()};
            live.push_back(number);
            name(number);
            if (!permanent) {
                pending.push_back(number);
                name(number);
            }
        } else if (choice < 13 && !live.empty()) {
            forget(live[random() % live.size()]);
        } else if (choice < 16 && handedOut != 0) {
            const auto number = static_cast<uint16_t>(1 + random() % kNumbers);
            if (!numbers[number].handedOut) continue;
            withoutMemory([&] { index.hold(number); });
            holds.push_back(number);
            name(number);
        } else if (choice < 19 && !holds.empty()) {
            const uint16_t number = takeAt(holds, random() % holds.size());
            withoutMemory([&] { index.release(number); });
            unname(number);
        } else if (choice == 19) {
            // A compile ends: its types go, and then their numbers come back.
            for (const uint16_t number : pending) {
                if (numbers[number].live) forget(number);
                numbers[number].pending = false;
                numbers[number].released = true;
                unname(number);
            }
            withoutMemory([&] { index.releasePending(); });
            pending.clear();
        }
        if (step % 1000 != 0) continue;
        for (const uint16_t number : live) {
            ASSERT_EQ(index.find(number), numbers[number].permanent ? &lasting : &local) << number;
        }
    }
    EXPECT_EQ(handedOut, kNumbers);
}

TEST_F(Tables, RunningOutOfNumbersIsOutOfMemory) {
    for (int count = 1; count < 10880; ++count) addType(true);
    EXPECT_EQ(ErrorOf(tryClass("OneTooMany")), Error::OutOfMemory);
}

TEST(NameLists, DuplicatesAreTreatedAsAsked) {
    using enum NameList::Duplicates;
    const struct {
        NameList::Duplicates duplicates;
        NameListStatus status;
        uint16_t index;
    } cases[] = {{Reuse, NameListStatus::Ok, 1},
                 {Append, NameListStatus::Ok, 2},
                 {ReuseAndReport, NameListStatus::AlreadyPresent, 1},
                 {AppendAndReport, NameListStatus::AlreadyPresent, 2}};
    for (const auto& expected : cases) {
        NameList list{expected.duplicates};
        list.add("first");
        EXPECT_EQ(list.add("NAME").status, NameListStatus::Ok);
        const NameList::Added added = list.add("Name");
        EXPECT_EQ(added.status, expected.status);
        EXPECT_EQ(added.index, expected.index);
        EXPECT_EQ(list.count(), expected.index + 1);
        EXPECT_EQ(list.find("name"), 1);
    }
}

TEST(NameLists, IndexesAndLimit) {
    NameList list;
    list.add("a");
    list.add("bc");
    EXPECT_EQ(list.at(1), "bc");
    EXPECT_EQ(list.at(2), "");

    EXPECT_EQ(list.add("").status, NameListStatus::EmptyName);
    EXPECT_EQ(list.add(std::string(NameList::kMaxSize - 6, 'x')).status, NameListStatus::TooLarge);
    EXPECT_EQ(list.add(std::string(NameList::kMaxSize - 7, 'x')).index, 2);
}

TEST(AttachedStates, EachInstanceHasItsOwnAndDestroysTheNewestFirst) {
    static std::string destroyed;
    struct Inner {
        ~Inner() { destroyed += "inner "; }
        int value = 0;
    };
    struct Outer {
        explicit Outer(Instance& instance) { instance.state<Inner>().value = 7; }
        ~Outer() { destroyed += "outer "; }
    };
    {
        Instance instance;
        const Instance other;
        instance.state<Outer>();
        EXPECT_EQ(instance.state<Inner>().value, 7);
        EXPECT_EQ(other.findState<Inner>(), nullptr);
    }
    EXPECT_EQ(destroyed, "outer inner ");
}

}  // namespace
}  // namespace kx::test
