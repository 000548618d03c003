// The classes of HostClassesTest.
#include "tests/codegen/host_classes.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

namespace kx::test {
namespace {

// The engine calls the routines below by address and passes them no fixture, so what they share
// with the tests is global. The fixture's constructor resets it for each test.
std::string calls;
int liveObjects = 0;
HMOXTHREAD scriptThread = nullptr;

void Note(const std::string& call) {
    calls += (calls.empty() ? "" : " ") + call;
}

// Converts into a second variant, so the argument itself is left as it came. An "&" in front marks
// a value passed by reference: a Long 5 gives "5", a reference to it "&5".
std::string TextOf(const MOX_TAGVARIANT& variant) {
    if (variant.type == MOX_VT_OBJECT) return "object";
    if (variant.type == MOX_VT_MISSING) return "missing";
    MOX_TAGVARIANT text{};
    MOXVARIANTCHANGETYPE(&text, &variant, 0, MOX_VT_STRING);
    const std::string result = text.type == MOX_VT_STRING && text.value.string != nullptr ? text.value.string : "";
    // Only after the text has been copied into result, since clearing gives up the variant's
    // string.
    MOXVARIANTCLEAR(&text);
    return (variant.type & MOX_VT_BYREF) != 0 ? "&" + result : result;
}

MOX_TAGVARIANT LongVariant(int32_t number) {
    MOX_TAGVARIANT variant{.type = MOX_VT_LONG};
    variant.value.longInteger = number;
    return variant;
}

// ---- What all the classes share ----

struct Thing {
    // Belongs to whoever asked for the new object. Partner and child hold one further reference
    // each on what they point to, which Release gives back.
    int references = 1;
    bool isCrate = false;
    int32_t value = 0;
    std::string title;
    // Keyed by text, so that Item(1) and Entry("1") reach the same number.
    std::map<std::string, int32_t> items;
    Thing* partner = nullptr;
    Thing* child = nullptr;
};

Thing* NewThing(MOX_HCONTEXT) {
    ++liveObjects;
    return new Thing;
}

Thing* NewCrate(MOX_HCONTEXT context) {
    Thing* crate = NewThing(context);
    crate->isCrate = true;
    return crate;
}

// Used wherever a pointer is handed out or stored, so that each holder has a reference of its own
// to release. Null passes through.
Thing* Shared(Thing* thing) {
    if (thing != nullptr) ++thing->references;
    return thing;
}

void AddReference(Thing* thing, MOX_HCONTEXT) {
    Shared(thing);
}

// When the last reference goes, the references to partner and child go first, which may delete
// those too. Null is accepted, so the fields and variables that are released need no test.
void Release(Thing* thing, MOX_HCONTEXT) {
    if (thing == nullptr || --thing->references > 0) return;
    Release(thing->partner, nullptr);
    Release(thing->child, nullptr);
    --liveObjects;
    delete thing;
}

// The value that registerAs gives to a class with a base. IsOfClass answers it from isCrate, and
// says yes to any other, such as the 0 of Box itself.
constexpr intptr_t kCrateValue = 2;

int16_t IsOfClass(Thing* thing, MOXTYPE, intptr_t testedValue, MOX_HCONTEXT) {
    return testedValue != kCrateValue || thing->isCrate;
}

// ---- Box ----

int32_t Value(Thing* box) {
    return box->value;
}

// Also the routine of Amount's ".=" operator, so an assignment to an Amount is noted as "Value="
// too.
void SetValue(Thing* box, int32_t value) {
    Note("Value=" + std::to_string(value));
    box->value = value;
}

StringDescr Title(Thing* box) {
    // A getter receives only the object, so the thread that the string is made for has to come
    // from the global.
    return MOXCREATESZDESCR(scriptThread, box->title.c_str());
}

void SetTitle(Thing* box, const char* title) {
    // A std::string must not be assigned from a null pointer, so a null title is stored as an
    // empty one.
    box->title = title != nullptr ? title : "";
}

int32_t Item(Thing* box, int16_t index) {
    // Reading an index that was not set adds it with the value 0.
    return box->items[std::to_string(index)];
}

void SetItem(Thing* box, int16_t index, int32_t value) {
    Note("Item(" + std::to_string(index) + ")=" + std::to_string(value));
    box->items[std::to_string(index)] = value;
}

MOX_TAGVARIANT Entry(Thing* box, MOX_TAGVARIANT key) {
    return LongVariant(box->items[TextOf(key)]);
}

void SetEntry(Thing* box, MOX_TAGVARIANT key, MOX_TAGVARIANT* value) {
    Note("Entry(" + TextOf(key) + ")=" + TextOf(*value));
    // Goes by way of text, so a value that does not begin with a number is stored as 0.
    box->items[TextOf(key)] = std::atoi(TextOf(*value).c_str());
}

Thing* Partner(Thing* box) {
    return Shared(box->partner);
}

void SetPartner(Thing* box, Thing* partner) {
    // The new partner gets its reference before the old one loses its own. In the other order,
    // setting the same partner again could delete it in between.
    Release(std::exchange(box->partner, Shared(partner)), nullptr);
}

Thing* Child(Thing* box) {
    // Made on first reading and then kept, so repeated reads give the same object. The box holds
    // one reference and the caller gets another.
    if (box->child == nullptr) box->child = NewThing(nullptr);
    return Shared(box->child);
}

void ScaleByInteger(Thing*, int16_t factor, int16_t offset) {
    Note("ScaleByInteger(" + std::to_string(factor) + "," + std::to_string(offset) + ")");
}

void ScaleByDouble(Thing*, double factor, int16_t offset) {
    // Noted in tenths, which avoids a decimal point: a factor of 2.5 appears as 25.
    Note("ScaleByDouble(" + std::to_string(static_cast<int>(factor * 10)) + "," + std::to_string(offset) + ")");
}

void Take(Thing* box, Thing** variable) {
    // The variable comes by reference. It takes over the child's new reference, and the object it
    // held before is released last, even if that was the box itself.
    Release(std::exchange(*variable, Child(box)), nullptr);
}

// ---- Amount ----

Thing* Plus(Thing* amount, int32_t number) {
    Thing* sum = NewThing(nullptr);
    sum->value = amount->value + number;
    return sum;
}

int32_t SubtractFrom(Thing* amount, int32_t number) {
    // The object stands on the right of the minus sign: 10 - a, where a holds 3, gives 7.
    return number - amount->value;
}

// The operand comes in the second parameter; the first is not used.
int32_t Negate(Thing*, Thing* operand) {
    return -operand->value;
}

int16_t Equals(Thing* amount, int32_t number) {
    // True is -1 in the scripts' language.
    return amount->value == number ? -1 : 0;
}

void AssignTo(Thing* amount, int32_t* target) {
    *target = amount->value;
}

// ---- Length ----

Thing* Convert(Thing* length, intptr_t, MOXTYPE, intptr_t, MOX_HCONTEXT) {
    // The same object serves for either unit, so the note is the only sign that a conversion took
    // place.
    Note("convert");
    return length;
}

// ---- Loose ----

int16_t Invoke(Thing* loose, uint16_t classNumber, const char* name, int16_t count, MOX_TAGVARIANT* arguments,
               int16_t nameCount, const char* const* names, uint16_t kinds, MOX_TAGVARIANT* result, int16_t bang,
               MOX_HCONTEXT) {
    // Arguments come last first, and in an assignment the new value is the very last, at index 0.
    // This is how many entries to leave out of the argument list.
    const int values = (kinds & (MOX_INVOKE_PUT | MOX_INVOKE_PUTREF)) != 0 ? 1 : 0;
    std::string call = (bang != 0 ? "!" : "") + std::string{name != nullptr ? name : "default"};
    // Runs backwards to restore the script's order: an assignment with the entries 9, 2, 1 is
    // noted as "(1,2)=9".
    for (int i = count - 1; i >= values; --i) {
        call += i == count - 1 ? "(" : ",";
        // Names belong to the lowest entries after the assigned value. For f(1, b:=2), names[0] is
        // "b" and goes with the entry that holds 2.
        if (i - values < nameCount) call += std::string{names[i - values]} + ":=";
        call += TextOf(arguments[i]) + (i == values ? ")" : "");
    }
    if (values != 0) call += (kinds == MOX_INVOKE_PUT ? "=" : "=>") + TextOf(arguments[0]);
    Note(call);

    // The member's name plays no part here, so whichever member is assigned, the others read the
    // same number afterwards. An assignment with Set is noted but changes nothing.
    if (kinds == MOX_INVOKE_PUT) loose->value = std::atoi(TextOf(arguments[0]).c_str());
    if (result != nullptr && name != nullptr && std::string_view{name} == "self") {
        *result = {.type = MOX_VT_OBJECT, .classWord = classNumber};
        // The result holds a reference of its own, which the engine releases along with it.
        result->value.object = Shared(loose);
    } else if (result != nullptr) {
        *result = LongVariant(loose->value);
    }
    return MOX_INVOKE_DONE;
}

// ---- Registration ----

constexpr MOXTYPE kNone = MOX_TYPE_NO_VALUE;
constexpr MOXTYPE kInteger = MOX_TYPE_INTEGER | MOX_TYPE_BYVAL;
constexpr MOXTYPE kLong = MOX_TYPE_LONG | MOX_TYPE_BYVAL;
constexpr MOXTYPE kVariant = MOX_TYPE_VARIANT | MOX_TYPE_BYVAL;
// Stands for the class being registered, whose own type number does not exist until the
// registration returns.
constexpr MOXTYPE kSameClass = MOX_THIS_CLASS | MOX_TYPE_BYVAL;
constexpr MOXTYPE kPut = MOX_TYPE_PUT_VALUE;

// Gathers the members of one class through chained calls and registers them at the end. The
// constructor adds the three special members for making, sharing and releasing an object, so each
// class here counts its objects in the same way.
class ClassBuilder {
public:
    explicit ClassBuilder(Thing* (*create)(MOX_HCONTEXT) = NewThing) {
        special("_new", create).special("_addRef", AddReference).special("_decRef", Release);
    }

    template <class Routine>
    ClassBuilder& add(const char* name, int16_t kind, Routine* routine, MOXTYPE result,
                      std::vector<HostParameterEntry> parameters = {}, uint16_t flags = 0) {
        // The member entry keeps only the address of its parameters, so they have to live in the
        // builder until registerAs. A deque does not move its elements as it grows.
        const auto& kept = parameters_.emplace_back(std::move(parameters));
        members_.push_back({.name = name,
                            .parameters = kept.data(),
                            .parameterCount = static_cast<int16_t>(kept.size()),
                            .invokeKind = kind,
                            .flags = flags,
                            .resultType = result,
                            .routineKind = MOX_ROUTINE_ADDRESS,
                            .routine = reinterpret_cast<MOXPROC>(routine)});
        return *this;
    }

    template <class Routine>
    ClassBuilder& special(const char* name, Routine* routine) {
        add(name, MOX_INVOKE_METHOD, routine, kNone);
        // Changes the entry that add has just appended. The convention is what sets a special
        // member apart from a method that scripts can call.
        members_.back().convention = MOX_CONVENTION_SPECIAL;
        return *this;
    }

    ClassBuilder& lastParameterOptional() {
        // Applies to the member added last, so it has to follow that member's add directly.
        members_.back().optionalCount = 1;
        return *this;
    }

    MOXTYPE registerAs(HMOX instance, const char* name, uint16_t flags, const MOXTYPE* base = nullptr) {
        MOXSTATUS status = 0;
        const MOXTYPE type = MOXREGISTERCLASS(instance, name, 1, base != nullptr ? kCrateValue : 0, base != nullptr,
                                              base, static_cast<int16_t>(members_.size()), members_.data(), nullptr,
                                              nullptr, flags, nullptr, &status);
        EXPECT_EQ(status, 0) << name;
        return type;
    }

private:
    std::deque<std::vector<HostParameterEntry>> parameters_;
    std::vector<HostMethodEntry> members_;
};

// Gives back the new type, which Crate and Eager need as their base. Scale is registered twice,
// and its routines note different names, so a test can tell which overload was chosen. Legacy
// shares the routine of Value and differs only in being marked obsolete.
MOXTYPE RegisterBox(HMOX instance) {
    return ClassBuilder{}
        .special("_typeOf", IsOfClass)
        .add("Value", MOX_INVOKE_GET, Value, MOX_TYPE_LONG, {}, MOX_MEMBER_DEFAULT)
        .add("Value", MOX_INVOKE_PUT, SetValue, kNone, {{nullptr, kLong | kPut}}, MOX_MEMBER_DEFAULT)
        .add("Legacy", MOX_INVOKE_GET, Value, MOX_TYPE_LONG, {}, MOX_MEMBER_OBSOLETE)
        .add("Title", MOX_INVOKE_GET, Title, MOX_TYPE_STRING)
        .add("Title", MOX_INVOKE_PUT, SetTitle, kNone, {{nullptr, MOX_TYPE_STRING | MOX_TYPE_BYVAL | kPut}})
        .add("Item", MOX_INVOKE_GET, Item, MOX_TYPE_LONG, {{nullptr, kInteger}})
        .add("Item", MOX_INVOKE_PUT, SetItem, kNone, {{nullptr, kInteger}, {nullptr, kLong | kPut}})
        .add("Entry", MOX_INVOKE_GET, Entry, MOX_TYPE_VARIANT, {{nullptr, kVariant}})
        .add("Entry", MOX_INVOKE_PUT, SetEntry, kNone, {{nullptr, kVariant}, {nullptr, MOX_TYPE_VARIANT | kPut}})
        .add("Partner", MOX_INVOKE_GET, Partner, MOX_THIS_CLASS)
        .add("Partner", MOX_INVOKE_PUTREF, SetPartner, kNone, {{nullptr, kSameClass | kPut}})
        .add("Child", MOX_INVOKE_GET, Child, MOX_THIS_CLASS)
        .add("Scale", MOX_INVOKE_METHOD, ScaleByInteger, kNone, {{"factor", kInteger}, {"offset", kInteger}})
        .lastParameterOptional()
        .add("Scale", MOX_INVOKE_METHOD, ScaleByDouble, kNone,
             {{"factor", MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL}, {"offset", kInteger}})
        .lastParameterOptional()
        .add("Take", MOX_INVOKE_METHOD, Take, kNone, {{nullptr, MOX_THIS_CLASS}})
        .registerAs(instance, "Box", MOX_CLASS_NEW);
}

// A member whose name starts with a point is an operator. The REV forms serve the object on the
// right-hand side: ".REV-" for number - amount, and ".REV=" for storing an amount in a Long, which
// therefore comes by reference.
void RegisterAmount(HMOX instance) {
    ClassBuilder{}
        .add(".+", MOX_INVOKE_METHOD, Plus, MOX_THIS_CLASS, {{nullptr, kLong}})
        .add(".REV-", MOX_INVOKE_METHOD, SubtractFrom, MOX_TYPE_LONG, {{nullptr, kLong}})
        .add(".-", MOX_INVOKE_METHOD, Negate, MOX_TYPE_LONG, {{nullptr, kSameClass}})
        .add(".EQ", MOX_INVOKE_METHOD, Equals, MOX_TYPE_INTEGER, {{nullptr, kLong}})
        .add(".=", MOX_INVOKE_METHOD, SetValue, kNone, {{nullptr, kLong}})
        .add(".REV=", MOX_INVOKE_METHOD, AssignTo, kNone, {{nullptr, MOX_TYPE_LONG}})
        .registerAs(instance, "Amount", MOX_CLASS_NEW | MOX_CLASS_NO_DEFAULT_VALUE);
}

}  // namespace

HostClassesTest::HostClassesTest() {
    calls.clear();
    liveObjects = 0;
    // Has to be set before a script reads a Title.
    scriptThread = thread();

    const MOXTYPE box = RegisterBox(instance());
    // Box is registered first because a derived class is given the address of its base's type.
    // NewCrate marks the object, which lets IsOfClass tell a Crate from a plain Box.
    ClassBuilder{NewCrate}.registerAs(instance(), "Crate", MOX_CLASS_NEW, &box);
    ClassBuilder{}.registerAs(instance(), "Seal", MOX_CLASS_FINAL | MOX_CLASS_NO_SET);
    ClassBuilder{}.registerAs(instance(), "Eager", MOX_CLASS_NEW | MOX_CLASS_IMPLICIT_NEW, &box);
    RegisterAmount(instance());
    const MOXTYPE length =
        ClassBuilder{}.special("_cvtype", Convert).registerAs(instance(), "Length", MOX_CLASS_CONVERTIBLE);
    // The two units add no conversion of their own; it comes from Length, their base.
    for (const char* unit : {"Feet", "Metres"}) ClassBuilder{}.registerAs(instance(), unit, MOX_CLASS_NEW, &length);
    ClassBuilder{}
        .special("_dynamicInvoke", Invoke)
        .registerAs(instance(), "Loose", MOX_CLASS_NEW | MOX_CLASS_LATE_BOUND);
}

void HostClassesTest::TearDown() {
    // Runs before the fixture is destroyed, so the scripts must have let go of their objects by
    // themselves.
    EXPECT_EQ(liveObjects, 0);
}

std::string HostClassesTest::takeCalls() {
    // Empties the log as it reads it, so the next check sees only the calls made since.
    return std::exchange(calls, {});
}

void HostClassesTest::noteCall(const std::string& call) {
    Note(call);
}

}  // namespace kx::test
