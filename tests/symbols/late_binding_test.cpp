// The walk along a member chain, against an object whose answers each case gives in turn.
#include "engine/core/symbols/late_binding.h"

#include <deque>

#include "tests/symbols/symbols_fixture.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using member_access::kNoDefaultMember;
using member_access::kNoResult;
using member_access::kStore;

/// Answers: 'o' an object, 'v' the value 42, '0' Nothing, 'e' error 6, or the digit of a refusal.
class LateBinding : public SymbolsTest {
protected:
    struct Object {
        int id;
        int references;
    };

    LateBinding() {
        objects = {{0, 1}};
        const moxClassSymbol& dynamic = addClass("Dynamic");
        add(dynamic, Special("_dynamicInvoke", Invoke));
        add(dynamic, Special(
                         "_addRef", +[](Object* object, MOX_HCONTEXT) { ++object->references; }));
        add(dynamic, Special(
                         "_decRef", +[](Object* object, MOX_HCONTEXT) { --object->references; }));
        root = Variant::ofObject(&objects[0], dynamic.number());
    }

    static int16_t Invoke(Object* object, uint16_t classNumber, const char* name, int16_t count, Variant* arguments,
                          int16_t nameCount, const char* const* names, uint16_t kinds, Variant* result, int16_t bang,
                          MOX_HCONTEXT context) {
        EXPECT_GT(object->references, 0);
        trace += std::to_string(object->id) + (bang ? "!" : ".") + (name ? name : "") + "(";
        for (int index = 0; index < count; ++index) trace += std::to_string(arguments[index].value.integer);
        for (int index = 0; index < nameCount; ++index) trace += " "s + names[index];
        trace += ")" + std::to_string(kinds) + " ";

        const char answer = answers.empty() ? '2' : answers[0];
        answers.erase(0, 1);
        if (answer == 'e') SetContextError(*Context::fromHandle(context), Error::Overflow);
        if (answer == 'e' || (answer >= '2' && answer <= '8')) return answer == 'e' ? 2 : answer - '0';
        if (!result) return MOX_INVOKE_DONE;
        *result = answer == 'v' ? Variant::ofInteger(42) : Variant::ofObject(nullptr, classNumber);
        if (answer == 'o') result->value.object = &objects.emplace_back(Object{static_cast<int>(objects.size()), 1});
        return MOX_INVOKE_DONE;
    }

    /// The calls that were made, then the outcome. A store's value is 9.
    std::string walk(const std::string& chain, uint16_t access, const char* given, MemberBinding* binding = nullptr) {
        objects.resize(1);
        answers = given;
        trace.clear();
        ScopedVariant value{instance.context, access & kStore ? Variant::ofInteger(9) : Variant{}};
        AccessMemberChain(instance.context, root, reinterpret_cast<const uint8_t*>(chain.c_str()), arguments, value,
                          access, binding);
        if (const Error error = TakeContextError(instance.context); Failed(error)) {
            return trace + "error " + std::to_string(ToStatus(error));
        }
        if (value.is(VarType::Object))
            return trace + "object " + std::to_string(static_cast<Object*>(value.value.object)->id);
        return trace + (value.is(VarType::Empty) ? "empty" : std::to_string(value.value.integer));
    }

    static void ExpectBalance() {
        for (const Object& object : objects) EXPECT_EQ(object.references, object.id == 0) << "object " << object.id;
    }

    static inline std::deque<Object> objects;
    static inline std::string answers;
    static inline std::string trace;
    Variant root;
    Variant arguments[3] = {Variant::ofInteger(1), Variant::ofInteger(2), Variant::ofInteger(3)};
};

const std::string kB = "\2b\0"s;
const std::string kC = "\2c\0"s;
const std::string kOneArgument = "\x41";
const std::string kTwoArguments = "\x42";

TEST_F(LateBinding, Walks) {
    constexpr uint16_t kObject = member_access::kByReference;
    const struct {
        std::string chain;
        uint16_t access;
        const char* answers;
        const char* expected;
    } cases[] = {
        {"", kNoResult, "", "empty"},
        {"", kObject, "", "object 0"},
        {"", 0, "v", "0.()3 42"},
        {"", kStore, "v", "0.(9)4 9"},
        {kB + kTwoArguments + kC + kOneArgument, 0, "ov", "0.b(12)3 1.c(3)3 42"},
        {kB + kTwoArguments + kC, kStore, "ov", "0.b(12)3 1.c(9)4 9"},
        {kB + kOneArgument, kStore | kObject, "v", "0.b(91)8 9"},
        {kB + kC, kNoResult, "ov", "0.b()3 1.c()1 empty"},
        {"\x82"s + "f\0"s, 0, "v", "0!f()3 42"},
        {kB + "\xC2\2\2y\0\2x\0"s + kC, 0, "ov", "0.b(12 y x)3 1.c()3 42"},
        // An object at the end is read through its default member, unless it is wanted.
        {kB, 0, "ov", "0.b()3 1.()3 42"},
        {kB, kObject, "o", "0.b()3 object 1"},
        {kB, kNoDefaultMember, "o", "0.b()3 object 1"},
        {kB, kObject, "v", "0.b()3 0.()3 error 438"},
        // Refusals: the arguments go to the value's default member; the member is sought in the default member's value.
        {kB + kOneArgument, 0, "2ov", "0.b(1)3 0.b()3 1.(1)3 42"},
        {kB + kOneArgument, 0, "4ov", "0.b(1)3 0.()3 1.b(1)3 42"},
        {kB, 0, "8", "0.b()3 error 438"},
        {kB, kStore, "2ov", "0.b(9)4 0.b()3 1.(9)4 9"},
        {kB, kStore, "4ov", "0.b(9)4 0.()3 1.b(9)4 9"},
        {kB + kOneArgument + kC, 0, "o8oov", "0.b(1)3 1.c()3 0.b()3 2.(1)3 3.c()3 42"},
        {kB + kC, 0, "0", "0.b()3 error 91"},
        {kB + kOneArgument + kC, 0, "oe", "0.b(1)3 1.c()3 error 6"},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.expected);
        EXPECT_EQ(walk(step.chain, step.access, step.answers), step.expected);
        ExpectBalance();
    }
}

TEST_F(LateBinding, DefaultMembersAreFollowedTenDeep) {
    EXPECT_THAT(walk("", 0, "ooooooooov"), testing::EndsWith(" 9.()3 42"));
    EXPECT_THAT(walk("", 0, "oooooooooov"), testing::EndsWith(" 9.()3 error 438"));
    ExpectBalance();
}

TEST_F(LateBinding, ABindingKeepsItsObjectAndTakesTheValueBack) {
    const std::string chain = kB + kOneArgument + kC + kTwoArguments;
    MemberBinding binding;
    walk(chain, kNoDefaultMember, "ov", &binding);
    ASSERT_TRUE(binding.nested);

    trace.clear();
    answers = "e";
    StoreThroughBinding(instance.context, binding, root);
    StoreThroughBinding(instance.context, binding, Variant::ofInteger(7));
    EXPECT_EQ(trace, "1.c(723)4 ");
    EXPECT_FALSE(instance.context.hasPendingError());
    _MOXVARIANTCLEAR(instance.context, binding.object);
    ExpectBalance();

    walk(kB, kNoDefaultMember, "v", &binding);
    EXPECT_FALSE(binding.nested);
    ExpectBalance();
}

}  // namespace
}  // namespace kx::test
