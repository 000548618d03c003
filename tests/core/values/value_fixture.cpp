/*
 * Turns variants into a short text and back, and gives each test an instance of its own with a
 * leak check around it. Shown writes the notation that value reads, so a test can state operands
 * and expected results as strings. The constructor counts the live blocks once the instance
 * exists, and the destructor compares that count after dropping the fixture's strings but before
 * ending the instance. Classes registered here count references in plain Counted objects, where a
 * test can read the effect of each add and release.
 */
#include "tests/core/values/value_fixture.h"

#include <kx/classes.h>

#include <charconv>

namespace kx::test {

namespace {

// to_chars without a precision gives the shortest digits that read back as the same number,
// whatever the locale: 1.5 becomes "1.5", not "1.500000".
template <class T>
std::string Written(T number) {
    char digits[40];
    return {digits, std::to_chars(digits, std::end(digits), number).ptr};
}

// The end pointer must reach the end of the text, so "12x" is reported as a failure instead of
// passing as 12.
template <class T>
T Read(std::string_view text) {
    T number{};
    EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), number).ptr, text.data() + text.size()) << text;
    return number;
}

// Returns a reference because the fixture's instance member has to be bound in the initialiser
// list. EXPECT is used since ASSERT cannot return from a function with a result.
Instance& NewInstance() {
    HMOX handle = nullptr;
    EXPECT_EQ(MOXINITIATE(&handle, 0), 0);
    return *Instance::fromHandle(handle);
}

}  // namespace

std::string Shown(const Variant& variant) {
    const auto value = variant.value;
    switch (variant.varType()) {
        case VarType::Empty: return "Empty";
        case VarType::Null: return "Null";
        case VarType::Missing: return "Missing";
        case VarType::Object: return "Object";
        case VarType::Integer: return "I " + Written(value.integer);
        case VarType::Long: return "L " + Written(value.longInteger);
        case VarType::Single: return "F " + Written(value.single);
        case VarType::Double: return "D " + Written(value.real);
        case VarType::Currency: return "C " + std::string{CurrencyToText(variant.currency()).view()};
        case VarType::Date: return "DT " + Written(value.date);
        case VarType::String: return "S " + std::string{variant.text()};
        // An unlisted type shows its raw number, so a mismatch stays readable in the test's
        // output.
        default: return "type " + Written(variant.type);
    }
}

std::string Shown(Error status, const Variant& variant) {
    return Failed(status) ? "error " + Written(static_cast<uint16_t>(status)) : Shown(variant);
}

ValueFixture::ValueFixture() : instance{NewInstance()} {
    // The object is static and shared by all tests, so its count starts again from 0 here.
    created = {0};
    // Called before the count is taken, so a block that it may allocate is not mistaken for a
    // leak.
    DetachedContext();
    blocksBefore_ = LiveBlockCount();
}

ValueFixture::~ValueFixture() {
    // These strings are blocks too. As a member, the vector would be destroyed only after this
    // body, and so they would be counted as leaked.
    strings_.clear();
    EXPECT_EQ(LiveBlockCount(), blocksBefore_) << "blocks were leaked";
    EXPECT_EQ(MOXTERMINATE(&instance), 0);
}

Variant ValueFixture::value(std::string_view notation) {
    if (notation == "Empty") return {};
    if (notation == "Null") return Variant::ofType(VarType::Null);
    if (notation == "Missing") return Variant::ofMissing();
    if (notation == "Object") return Variant::ofObject(nullptr, 0);

    // Everything after the first space is the text, so "S a b" gives "a b". A notation other than
    // the four words above needs that space: for "I" alone, the second substr would throw.
    const std::string_view type = notation.substr(0, notation.find(' '));
    const std::string_view text = notation.substr(type.size() + 1);
    if (type == "I") return Variant::ofInteger(Read<int16_t>(text));
    if (type == "L") return Variant::ofLong(Read<int32_t>(text));
    if (type == "F") return Variant::ofSingle(Read<float>(text));
    if (type == "D") return Variant::ofDouble(Read<double>(text));
    if (type == "DT") return Variant::ofDate(Read<double>(text));
    // The variant merely points at the string, whose owner stays in strings_ until the fixture
    // ends.
    if (type == "S") return Variant::ofString(strings_.emplace_back(MakeScriptString(text)).get());
    Currency amount{};
    // Any type not handled above is taken for Currency; this check reports a mistyped letter.
    EXPECT_EQ(type, "C");
    EXPECT_EQ(CurrencyFromText(amount, text), Error::None);
    return Variant::ofCurrency(amount);
}

uint16_t ValueFixture::registerCountedClass(const char* name, uint16_t flags) {
    // The routines are handed over as plain function pointers, so the lambdas capture nothing and
    // _new has to reach its object through the static created.
    const MOXNEWPROC create = [](MOX_HCONTEXT) -> void* {
        ++created.references;
        return &created;
    };
    const MOXREFERENCEPROC addRef = [](void* object, MOX_HCONTEXT) { ++static_cast<Counted*>(object)->references; };
    const MOXREFERENCEPROC decRef = [](void* object, MOX_HCONTEXT) { --static_cast<Counted*>(object)->references; };
    const MOXDYNAMICINVOKEPROC invoke = [](void*, uint16_t, const char*, int16_t, MOX_TAGVARIANT*, int16_t,
                                           const char* const*, uint16_t, MOX_TAGVARIANT* result, int16_t,
                                           MOX_HCONTEXT) -> int16_t {
        *result = Variant::ofInteger(42);
        return MOX_INVOKE_DONE;
    };
    // The routines have different signatures and go through void* to the one pointer type of the
    // table. Each was first stored as a function pointer, since a closure could not be cast this
    // way.
    const auto special = [](const char* member, auto routine) {
        return HostMethodEntry{.name = member,
                               .convention = MOX_CONVENTION_SPECIAL,
                               .invokeKind = MOX_INVOKE_METHOD,
                               .resultType = MOX_TYPE_NO_VALUE,
                               .routineKind = MOX_ROUTINE_ADDRESS,
                               .routine = reinterpret_cast<MOXPROC>(reinterpret_cast<void*>(routine))};
    };
    const HostMethodEntry members[] = {special("_new", create), special("_addRef", addRef), special("_decRef", decRef),
                                       special("_dynamicInvoke", invoke)};
    MOXSTATUS status = 0;
    const MOXTYPE type = MOXREGISTERCLASS(&instance, name, 0, 0, 0, nullptr, std::size(members), members, nullptr,
                                          nullptr, flags, nullptr, &status);
    EXPECT_EQ(MOX_TYPE_CODE(type), MOX_TYPE_CLASS_OBJECT);
    EXPECT_EQ(status, 0);
    return MOX_TYPE_NUMBER(type);
}

}  // namespace kx::test
