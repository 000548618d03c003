// Arrays that a host hands to a script, or to the calls that inspect and re-dimension arrays: a head that the engine
// could not have made is refused before anything reads or writes by it.
#include <kx/debug.h>
#include <kx/globals.h>
#include <kx/memory.h>
#include <kx/modules.h>
#include <kx/thread.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

constexpr int16_t kBlockBytes = sizeof(MOX_TAGARRAYBLOCK) + sizeof(MOX_TAGBOUNDS) + 3 * sizeof(double);

// Touches every element, grows the array and erases it; errors that a strange shape causes are passed over.
constexpr const char* kScript = R"(
Dim runs As Long
Function Touch(a() As Double) As Long
    On Error Resume Next
    runs = runs + 1
    Dim i As Integer
    For i = LBound(a) To UBound(a)
        a(i) = a(i) + 1
    Next i
    ReDim Preserve a(LBound(a) To UBound(a) + 1)
    a(UBound(a)) = 7
    Erase a
    Touch = runs
End Function
Function TouchCount() As Long
    TouchCount = runs
End Function

Type Pair
    name As String
    count As Integer
End Type
Type Other
    count As Integer
    name As String
End Type
Global pairs(1 To 2) As Pair, others(1 To 2) As Other, names(3) As String
Function PairCount(a() As Pair) As Long
    a(1).name = "first"
    PairCount = UBound(a) - LBound(a) + 1
End Function
Function NameCount(a() As String) As Long
    NameCount = UBound(a) - LBound(a) + 1
End Function
Sub Main
    pairs(1).count = 1
    others(1).count = 1
    names(0) = "zero"
End Sub
)";

class HostArrays : public EngineTest {
protected:
    HostArrays() {
        EXPECT_EQ(compile(kScript).summary(), "");
        EXPECT_EQ(MOXLOAD(instance(), kModuleFile, &module_), 0);
        EXPECT_EQ(MOXFINDPROC(instance(), module_, "Touch", &touch_), 0);
        EXPECT_EQ(MOXFINDPROC(instance(), module_, "TouchCount", &runs_), 0);
    }

    /// Three Doubles from 1 to 3, made as a host makes them.
    MOX_TAGARRAY soundArray(MOXTYPE type = MOX_TYPE_DOUBLE, uint16_t size = sizeof(double)) {
        auto* head =
            static_cast<MOX_TAGARRAYBLOCK*>(MOXALLOCMEM(MOXGETINSTANCEHEAP(instance()), sizeof(MOX_TAGARRAYBLOCK)));
        head->elementType = type;
        head->elementSize = size;
        MOX_TAGARRAY array = {MOX_ARRAY_DYNAMIC, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head))};
        const MOX_TAGBOUNDS bounds = {1, 3};
        EXPECT_EQ(MOXREDIM(instance(), &array, &bounds, 1, 0), 0);
        return array;
    }

    MOXSTATUS touch(MOX_TAGARRAY& array) {
        int32_t result = 0;
        void* arguments[] = {&result, &array};
        return MOXCALLPROC(thread(), module_, touch_, arguments);
    }

    int32_t runs() {
        int32_t result = -1;
        void* arguments[] = {&result};
        EXPECT_EQ(MOXCALLPROC(thread(), module_, runs_, arguments), 0);
        return result;
    }

    /// A block of the instance's heap with a copy of `bytes`; null when it is to be freed at once.
    uint32_t copyOf(const void* bytes, size_t size, size_t offset = 0, bool freed = false) {
        auto* block = static_cast<std::byte*>(MOXALLOCMEM(MOXGETINSTANCEHEAP(instance()), size + offset));
        std::memcpy(block + offset, bytes, size);
        if (freed) MOXFREEMEM(block);
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block + offset));
    }

    HMOXMODULE module_ = 0;
    int16_t touch_ = -1;
    int16_t runs_ = -1;
};

MOX_TAGARRAYBLOCK& HeadOf(const MOX_TAGARRAY& array) {
    return *MOXARRAYBLOCK(&array);
}

MOX_TAGBOUNDS& FirstBounds(const MOX_TAGARRAY& array) {
    return *MOXARRAYBOUNDS(MOXARRAYBLOCK(&array));
}

// Each lie on its own, told to every call that takes a host's array. Nothing runs, and neither the descriptor nor the
// block changes.
TEST_F(HostArrays, AHeadThatLiesIsRefusedEverywhere) {
    using Lie = std::function<void(MOX_TAGARRAY&)>;
    const struct {
        const char* what;
        Lie lie;
    } cases[] = {
        {"bounds and count of 3,000 elements in a block of 3",
         [](MOX_TAGARRAY& a) { FirstBounds(a).upper = 3000, a.count = 3000; }},
        {"a count that the bounds do not give", [](MOX_TAGARRAY& a) { a.count = 2; }},
        {"60 dimensions", [](MOX_TAGARRAY& a) { HeadOf(a).dimensionCount = 60; }},
        {"255 dimensions", [](MOX_TAGARRAY& a) { HeadOf(a).dimensionCount = 255; }},
        {"no dimensions but elements", [](MOX_TAGARRAY& a) { HeadOf(a).dimensionCount = 0; }},
        {"Double by value", [](MOX_TAGARRAY& a) { HeadOf(a).elementType = MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL; }},
        {"Double numbered 5", [](MOX_TAGARRAY& a) { HeadOf(a).elementType = MOX_MAKE_TYPE(MOX_TYPE_DOUBLE, 5); }},
        {"Double array elements", [](MOX_TAGARRAY& a) { HeadOf(a).elementType = MOX_TYPE_DOUBLE | MOX_TYPE_ARRAY; }},
        {"an element size that is not a Double's", [](MOX_TAGARRAY& a) { HeadOf(a).elementSize = 4; }},
        {"isHuge for a small block", [](MOX_TAGARRAY& a) { HeadOf(a).isHuge = 1; }},
        {"flags 0x1234", [](MOX_TAGARRAY& a) { a.flags = 0x1234; }},
        {"no flags, with a block", [](MOX_TAGARRAY& a) { a.flags = 0; }},
        {"no block, with elements", [](MOX_TAGARRAY& a) { a.block = 0; }},
        {"a block that no heap holds", [](MOX_TAGARRAY& a) { a.block = 0x10000; }},
    };
    for (const auto& [what, lie] : cases) {
        SCOPED_TRACE(what);
        MOX_TAGARRAY array = soundArray();
        auto* const block = MOXARRAYBLOCK(&array);
        lie(array);
        const MOX_TAGARRAY lying = array;
        std::array<std::byte, kBlockBytes> lied;
        std::memcpy(lied.data(), block, lied.size());

        const int32_t runsBefore = runs();
        EXPECT_EQ(touch(array), 13);
        EXPECT_EQ(runs(), runsBefore);
        const MOX_TAGBOUNDS bounds[] = {{1, 2}, {1, 2}};
        EXPECT_EQ(MOXREDIM(instance(), &array, bounds, 1, 0), 5);
        ArrayInfo info;
        EXPECT_EQ(MOXGETARRAYINFO(&array, &info, sizeof info), 5);
        MOX_TAGBOUNDS shape[256];
        EXPECT_EQ(MOXGETARRAYBOUNDS(&array, shape, 256), 5);
        const int16_t index = 1;
        void* element = nullptr;
        EXPECT_EQ(MOXGETARRAYELEMENT(&array, &index, 1, &element), 5);

        EXPECT_EQ(std::memcmp(&array, &lying, sizeof array), 0);
        EXPECT_EQ(std::memcmp(lied.data(), block, lied.size()), 0);
        MOXFREEMEM(block);
    }
}

// Heads where the block is not where the descriptor says: inside another block, freed, or of other elements.
TEST_F(HostArrays, OnlyTheStartOfALiveBlockIsAHead) {
    MOX_TAGARRAY array = soundArray();
    MOX_TAGARRAY integers = soundArray(MOX_TYPE_INTEGER, sizeof(int16_t));
    const uint32_t own = array.block;
    for (const uint32_t block : {copyOf(MOXARRAYBLOCK(&array), kBlockBytes, 16),
                                 copyOf(MOXARRAYBLOCK(&array), kBlockBytes, 0, true), integers.block}) {
        array.block = block;
        EXPECT_EQ(touch(array), 13);
        ArrayInfo info;
        EXPECT_EQ(MOXGETARRAYINFO(&array, &info, sizeof info), block == integers.block ? 0 : 5);
    }
    EXPECT_EQ(runs(), 0);
    array.block = own;
    EXPECT_EQ(touch(array), 0);
    EXPECT_EQ(runs(), 1);
    MOXFREEMEM(MOXARRAYBLOCK(&array));
    MOXFREEMEM(MOXARRAYBLOCK(&integers));
}

// Arrays that the engine made and the host got back pass, and so do an empty dynamic array and a zeroed descriptor.
TEST_F(HostArrays, ArraysThatTheEngineMakesPass) {
    MOX_TAGARRAY array = soundArray();
    EXPECT_EQ(touch(array), 0);  // Erased: an empty dynamic array, in a block of the engine's.
    EXPECT_EQ(touch(array), 0);
    const MOX_TAGBOUNDS large = {0, 8200};  // More than 0xFF00 bytes.
    EXPECT_EQ(MOXREDIM(instance(), &array, &large, 1, 0), 0);
    EXPECT_EQ(HeadOf(array).isHuge, 1);
    EXPECT_EQ(touch(array), 0);
    MOXFREEMEM(MOXARRAYBLOCK(&array));

    // It reads as a fixed array without a block.
    MOX_TAGARRAY zeroed{};
    EXPECT_EQ(touch(zeroed), 0);
    EXPECT_EQ(runs(), 4);
    const MOX_TAGBOUNDS bounds = {1, 3};
    EXPECT_EQ(MOXREDIM(instance(), &zeroed, &bounds, 1, 0), 10);
}

// The Globals' arrays of records and Strings: a record of the same name and layout is the parameter's type, and one of
// the same size but other members is not.
TEST_F(HostArrays, GlobalArraysPassWhereTheirTypeIsTheParameters) {
    const auto callWith = [&](const char* procedure, const char* global, int32_t& result) {
        int16_t index = -1;
        EXPECT_EQ(MOXFINDPROC(instance(), module_, procedure, &index), 0);
        VarInfo info;
        EXPECT_EQ(MOXGETGLOBAL(instance(), global, &info, sizeof info), 0);
        void* arguments[] = {&result, info.value};
        return MOXCALLPROC(thread(), module_, index, arguments);
    };
    int32_t count = 0;
    EXPECT_EQ(callWith("PairCount", "pairs", count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(callWith("NameCount", "names", count), 0);
    EXPECT_EQ(count, 4);
    count = 0;
    EXPECT_EQ(callWith("PairCount", "others", count), 13);
    EXPECT_EQ(callWith("NameCount", "pairs", count), 13);
    EXPECT_EQ(count, 0);
}

// Damaged heads from a fixed seed, each field at a time or several at once. An array that is taken is one whose head
// names nothing beyond its block (the sanitizers' build watches every access); one that is refused gives 13, runs
// nothing and is left as it was. The calls that read arrays agree.
TEST_F(HostArrays, DamagedHeadsNeverReachBeyondTheirBlock) {
    std::mt19937 random{34};
    const auto pick = [&](std::initializer_list<uint32_t> values) {
        std::uniform_int_distribution<size_t> at{0, values.size()};
        const size_t index = at(random);
        return index < values.size() ? values.begin()[index] : static_cast<uint32_t>(random());
    };
    int taken = 0;
    int refused = 0;
    for (int trial = 0; trial < 20'000; ++trial) {
        MOX_TAGARRAY array = soundArray();
        const uint32_t own = array.block;
        const uint32_t capacity = MOXMEMSIZE(MOXARRAYBLOCK(&array));  // All of it may be used now.
        MOX_TAGARRAYBLOCK& head = HeadOf(array);
        MOX_TAGBOUNDS& bounds = FirstBounds(array);
        const int damages = 1 + static_cast<int>(random() % 3);
        for (int damage = 0; damage < damages; ++damage) {
            switch (random() % 11) {
                case 0: array.flags = static_cast<uint16_t>(pick({0, 0x4200, 0x4201, 0x4203, 0x4000, 0xC202})); break;
                case 1: array.count = static_cast<uint16_t>(pick({0, 1, 2, 4, 6, 3000, 65535})); break;
                case 2: array.block = pick({0, own + 4, own + 16, own - 16, 0x10000}); break;
                case 3: head.owner = pick({0, 1, 0x10000}); break;
                case 4: head.elementSize = static_cast<uint16_t>(pick({0, 2, 4, 16, 4000})); break;
                case 5: head.isHuge = static_cast<uint8_t>(pick({0, 1, 2})); break;
                case 6: head.dimensionCount = static_cast<uint8_t>(pick({0, 2, 3, 60, 61, 255})); break;
                case 7:
                    head.elementType = MOX_MAKE_TYPE(pick({MOX_TYPE_INTEGER, MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL,
                                                           MOX_TYPE_DOUBLE | MOX_TYPE_OPTIONAL, MOX_TYPE_FIXED_STRING}),
                                                     MOX_TYPE_NUMBER(head.elementType));
                    break;
                case 8: head.elementType = MOX_MAKE_TYPE(head.elementType & 0xFFFF, pick({1, 8, 0xFFFF})); break;
                case 9: bounds.lower = static_cast<int16_t>(pick({0, 2, 3, 4, 0x8000})); break;
                default: bounds.upper = static_cast<int16_t>(pick({0, 1, 2, 4, 3000, 0x7FFF})); break;
            }
        }
        const MOX_TAGARRAY damaged = array;
        const MOX_TAGARRAYBLOCK claimed = head;
        std::vector<std::byte> left(capacity);
        std::memcpy(left.data(), &head, capacity);

        ArrayInfo info;
        const MOXSTATUS inspected = MOXGETARRAYINFO(&array, &info, sizeof info);
        const MOXSTATUS status = touch(array);
        ASSERT_TRUE(status == 0 || status == 13) << "trial " << trial << ": " << status;
        if (status == 0) {
            ++taken;
            EXPECT_EQ(inspected, 0) << "trial " << trial;
            if (damaged.block == own) {
                const size_t named = sizeof claimed + claimed.dimensionCount * sizeof(MOX_TAGBOUNDS) +
                                     size_t{damaged.count} * claimed.elementSize;
                EXPECT_LE(named, capacity) << "trial " << trial;
            }
            // The script's Erase may have replaced the block, which then freed the host's.
            MOXFREEMEM(MOXARRAYBLOCK(&array));
            if (damaged.block != own) MOXFREEMEM(&head);
        } else {
            ++refused;
            EXPECT_EQ(std::memcmp(&array, &damaged, sizeof array), 0) << "trial " << trial;
            EXPECT_EQ(std::memcmp(&head, left.data(), capacity), 0) << "trial " << trial;
            MOXFREEMEM(&head);
        }
        if (trial % 1000 == 0) {
            EXPECT_EQ(runs(), taken) << "trial " << trial;
        }
    }
    EXPECT_EQ(runs(), taken);
    RecordProperty("taken", taken);
    EXPECT_GT(taken, 100);
    EXPECT_GT(refused, 10'000);
}

}  // namespace
}  // namespace kx::test
