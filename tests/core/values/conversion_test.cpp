// Variants: changing their type, copying them, and typing the fields of a file.
#include <kx/thread.h>

#include <cfenv>

#include "engine/core/instance/thread.h"
#include "engine/core/values/fpu_control.h"
#include "tests/core/values/value_fixture.h"

namespace kx::test {
namespace {

using enum VarType;
constexpr VarType kCurrency = VarType::Currency;

class Conversion : public ValueFixture {
protected:
    /// Converts into another variant and in place, which must agree, and checks what a failure leaves.
    std::string convert(std::string_view notation, VarType target) {
        const kx::Variant source = value(notation);
        ScopedVariant other{context};
        ScopedVariant inPlace{context};
        EXPECT_EQ(SetVariantText(context, other, "old"), Error::None);
        EXPECT_EQ(MOXVARIANTCOPY(&inPlace, &source), 0);

        const auto type = static_cast<uint16_t>(target);
        const Error status = ToError(MOXVARIANTCHANGETYPE(&other, &source, 0, type));
        EXPECT_EQ(ToError(MOXVARIANTCHANGETYPE(&inPlace, &inPlace, 0, type)), status);
        EXPECT_EQ(Shown(inPlace), Failed(status) ? Shown(source) : Shown(other));
        if (Failed(status)) {
            EXPECT_EQ(Shown(other), source.is(Null) && target != Empty ? "Null" : "Empty");
        }
        return Shown(status, other);
    }
};

TEST_F(Conversion, EverySourceToEveryTarget) {
    const char* const mismatch = "error 13";
    const char* const null = "error 94";
    const struct {
        const char* source;
        const char* results[7];  // Integer to String
    } rows[] = {
        {"Empty", {"I 0", "L 0", "F 0", "D 0", "C 0", "DT 0", "S "}},
        {"Null", {null, null, null, null, null, null, null}},
        {"I -7", {"I -7", "L -7", "F -7", "D -7", "C -7", "DT -7", "S -7"}},
        {"L 16777217",
         {"error 6", "L 16777217", "F 16777216", "D 16777217", "C 16777217", "DT 16777217", "S 16777217"}},
        {"F 2.5", {"I 2", "L 2", "F 2.5", "D 2.5", "C 2.5", "DT 2.5", "S 2.5"}},
        {"D -3.56789", {"I -4", "L -4", "F -3.56789", "D -3.56789", "C -3.5679", "DT -3.56789", "S -3.56789"}},
        {"C 3.5", {"I 4", "L 4", "F 3.5", "D 3.5", "C 3.5", "DT 3.5", "S 3.5"}},
        {"DT 34001", {"error 6", "L 34001", "F 34001", "D 34001", "C 34001", "DT 34001", "S 2/1/93"}},
        {"S  -12 ", {"I -12", "L -12", "F -12", "D -12", "C -12", mismatch, "S  -12 "}},
        {"S 2/1/1993", {mismatch, mismatch, mismatch, mismatch, mismatch, "DT 34001", "S 2/1/1993"}},
        {"Object", {mismatch, mismatch, mismatch, mismatch, mismatch, mismatch, mismatch}},
        {"Missing", {mismatch, mismatch, mismatch, mismatch, mismatch, mismatch, mismatch}},
    };
    for (const auto& row : rows) {
        for (uint16_t target = 0; target <= 13; ++target) {
            SCOPED_TRACE(std::string{row.source} + " to " + std::to_string(target));
            const VarType type{target};
            std::string expected = value(row.source).is(Null) && type != Empty ? null : mismatch;
            if (type >= Integer && type <= String) expected = row.results[target - 2];
            if (type == Null) expected = "Null";
            if (value(row.source).is(type)) expected = row.source;
            EXPECT_EQ(convert(row.source, type), expected);
        }
    }
}

TEST_F(Conversion, RoundingRangesAndTexts) {
    const struct {
        const char* source;
        VarType target;
        const char* result;
    } cases[] = {
        {"D 32767.5", Integer, "error 6"},
        {"D 32766.5", Integer, "I 32766"},
        {"D -32768.5", Integer, "I -32768"},
        {"D -32768.6", Integer, "error 6"},
        {"D -2.5", Integer, "I -2"},
        {"D 0.49999999999999994", Integer, "I 0"},
        {"D 2147483647.5", Long, "error 6"},
        {"D -2147483648.5", Long, "L -2147483648"},
        {"F 2147483648", Long, "error 6"},
        {"L -32768", Integer, "I -32768"},
        {"L -32769", Integer, "error 6"},
        {"C 32767.5", Integer, "error 6"},
        {"C -2.5", Long, "L -2"},
        {"C 2147483647.5", Long, "error 6"},
        {"D 1e39", Single, "error 6"},
        {"D nan", Single, "error 6"},
        {"D nan", Integer, "error 63040"},
        {"F inf", Long, "error 63040"},
        {"DT -inf", kCurrency, "error 63040"},
        {"D 1e15", kCurrency, "error 6"},
        {"D 0.00025", kCurrency, "C .0003"},  // Just above the tie, which a product in 53 bits would not see.
        {"C 922337203685477.5807", String, "S 922337203685477.5807"},
        {"S 900719925474.0993", kCurrency, "C 900719925474.0993"},
        {"S -922337203685477.5808", kCurrency, "C -922337203685477.5808"},
        {"S 922337203685477.5808", kCurrency, "error 13"},
        {"S 1,234.50", kCurrency, "error 13"},
        {"S 1d2", Integer, "I 100"},
        {"S  12.5e1 ", Integer, "I 125"},
        {"S +5.", Double, "D 5"},
        {"S .", Double, "D 0"},
        {"S 5. ", Double, "error 13"},
        {"S 5.e1", Double, "error 13"},
        {"S 1e", Double, "error 13"},
        {"S 12,5", Double, "error 13"},
        {"S ", Double, "error 13"},
        {"S 1e309", Double, "error 6"},
        {"S 1e99999999999", Double, "error 6"},
        {"S 1000e-99999999999", Double, "D 0"},
        {"S 4.9e-324", Double, "D 5e-324"},
        {"F 0.1", String, "S .1"},
        {"F 1e7", String, "S 1E+7"},
        {"D 0.3333333333333333", String, "S .333333333333333"},
    };
    for (const auto& each : cases) EXPECT_EQ(convert(each.source, each.target), each.result) << each.source;
}

TEST_F(Conversion, NullStringsAndReferences) {
    int16_t number = 300;
    char* text = value("S 1.5").value.string;
    const struct {
        kx::Variant source;
        VarType target;
        const char* result;
    } cases[] = {
        {kx::Variant::ofString(nullptr), Long, "L 0"},
        {kx::Variant::ofReference(Integer, &number), String, "S 300"},
        {kx::Variant::ofReference(Integer, &number), Integer, "I 300"},
        {kx::Variant::ofReference(String, &text), String, "S 1.5"},
        {kx::Variant::ofReference(String, &text), Double, "D 1.5"},
        {kx::Variant::ofInteger(1), ByReference(Integer), "error 13"},
    };
    for (const auto& each : cases) {
        ScopedVariant result{context};
        EXPECT_EQ(Shown(_MOXVARIANTCHANGETYPE(context, result, each.source, each.target), result), each.result);
    }
}

TEST_F(Conversion, IgnoresAndRestoresTheHostsFloatingPointSettings) {
    const EngineFpuScope restoreAfterwards;
    const kx::Variant tie = value("D 2.5");
    const kx::Variant huge = value("S 1e999");
    kx::Variant result{};
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_OVERFLOW | FE_INVALID);
    EXPECT_EQ(MOXVARIANTCHANGETYPE(&result, &huge, 0, MOX_VT_DOUBLE), 6);
    EXPECT_EQ(MOXVARIANTCHANGETYPE(&result, &tie, 0, MOX_VT_INTEGER), 0);
    EXPECT_EQ(result.value.integer, 2);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    EXPECT_EQ(fegetexcept(), FE_OVERFLOW | FE_INVALID);
}

TEST_F(Conversion, ObjectsAreCountedAndGiveTheirDefaultValueOnlyToAThread) {
    Counted object;
    const kx::Variant borrowed = kx::Variant::ofObject(&object, registerCountedClass("Thing"));
    HMOXTHREAD handle = nullptr;
    ASSERT_EQ(MOXCREATETHREAD(&instance, &handle), 0);
    Context& thread = *moxThread::fromHandle(handle);

    kx::Variant held{};
    EXPECT_EQ(MOXVARIANTCOPY(&held, &borrowed), 0);
    EXPECT_EQ(MOXVARIANTCOPY(&held, &borrowed), 0);
    EXPECT_EQ(object.references, 2);
    EXPECT_EQ(_MOXVARIANTCHANGETYPE(context, held, held, Long), Error::TypeMismatch);
    instance.flags = MOX_INSTANCE_NO_DEFAULT_VALUES;
    EXPECT_EQ(_MOXVARIANTCHANGETYPE(thread, held, held, Long), Error::TypeMismatch);
    instance.flags = 0;
    EXPECT_EQ(Shown(_MOXVARIANTCHANGETYPE(thread, held, held, Long), held), "L 42");
    EXPECT_EQ(object.references, 1);
    MOXKILLTHREAD(handle);
}

TEST_F(Conversion, CopyingSurvivesAliasingAndLackOfMemory) {
    ScopedVariant held{context};
    ASSERT_EQ(SetVariantText(context, held, "abc"), Error::None);
    const kx::Variant look = held;
    EXPECT_EQ(Shown(_MOXVARIANTCOPY(context, held, look), held), "S abc");

    const kx::Variant longer = value("S " + std::string(100, 'x'));
    FailNthAllocation(1);
    EXPECT_EQ(_MOXVARIANTCOPY(context, held, longer), Error::OutOfMemory);
    EXPECT_EQ(Shown(held), "S abc");
}

TEST_F(Conversion, FieldsOfAFileGetTheTypeTheirTextSuggests) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Empty"},
        {"#NULL#", "Null"},
        {"#null#", "S #null#"},
        {"#1993-02-01#", "DT 34001"},
        {"#", "S #"},
        {"12%", "I 12"},
        {"12x%", "S 12x%"},
        {"1.5%", "S 1.5%"},
        {"40000%", "S 40000%"},
        {"12&", "L 12"},
        {"12.5!", "F 12.5"},
        {"12#", "D 12"},
        {"12@", "C 12"},
        {"%", "S %"},
        {"3.25", "C 3.25"},
        {"3.123456", "D 3.123456"},
        {"1.5E3", "D 1500"},
        {"1E-16", "D 1e-16"},
        {"-12", "I -12"},
        {"40000", "L 40000"},
        {"3000000001", "D 3000000001"},
        {"1.5,2", "S 1.5,2"},
        {"abc", "S abc"},
    };
    ScopedVariant result{context};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Shown(VariantFromText(context, result, text), result), expected);
}

}  // namespace
}  // namespace kx::test
