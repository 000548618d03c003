// Registering classes and members, what a compile leaves behind on them, and taking them away again.
#include <functional>

#include "tests/symbols/symbols_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using Classes = SymbolsTest;

constexpr MOXTYPE kValue = MOX_TYPE_LONG | MOX_TYPE_PUT_VALUE;
constexpr MOXTYPE kResult = MOX_TYPE_DOUBLE | MOX_TYPE_RESULT_PARAMETER;

TEST_F(Classes, RefusedClasses) {
    const MOXTYPE sealed = tryClass("Sealed", 0, MOX_CLASS_FINAL);
    // Names are matched without regard to case, so this one collides with "Sealed".
    EXPECT_EQ(ErrorOf(tryClass("SEALED")), Error::TypeRedefined);
    EXPECT_EQ(ErrorOf(tryClass("A", sealed)), Error::BaseClassIsFinal);
    EXPECT_EQ(ErrorOf(tryClass("A", MOX_MAKE_TYPE(MOX_TYPE_CLASS_OBJECT, 99))), Error::BaseNotAClass);
    // The count says two bases but the pointer leads to a single handle, so the count alone has to
    // bring the refusal.
    EXPECT_EQ(
        ErrorOf(MOXREGISTERCLASS(&instance, "A", 0, 0, 2, &sealed, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr)),
        Error::SeveralBaseClasses);
    EXPECT_EQ(ErrorOf(MOXGETCLASS(&instance, "A")), Error::TypeNotInModule);
    EXPECT_EQ(add(MOX_TYPE_LONG, Method("M")), Error::NonClassType);
}

// Each row takes a plain method entry, applies its change and expects one status. Rows with
// `global` set go to the global procedures, the others to class C.
TEST_F(Classes, RefusedMembersLeaveNoTrace) {
    using Entry = HostMethodEntry;
    const std::string longName(256, 'x');
    const HostLibraryEntry longLibrary{longName.c_str(), "f", 0};
    const auto keep = [](Entry&) {};
    const auto special = [](int16_t kind) {
        return [kind](Entry& entry) {
            entry.convention = MOX_CONVENTION_SPECIAL;
            entry.routineKind = kind;
        };
    };
    const HostParameterEntry named = Parameter("a", MOX_TYPE_LONG);
    // With `keep` the cause lies in the name or the parameters: the -120 row, for one, has
    // parameters "a" and "A", which are equal once case is ignored.
    const struct {
        int status;
        bool global;
        const char* name;
        std::vector<HostParameterEntry> parameters;
        std::function<void(Entry&)> change;
    } cases[] = {
        {-2443, false, "_other", {}, keep},
        {-2444, false, "_NEW", {named}, special(MOX_ROUTINE_ADDRESS)},
        {-2445, false, "_addRef", {}, keep},
        {-2446, false, "_addRef", {}, special(MOX_ROUTINE_DISPATCH)},
        {-2446, false, "_new", {}, special(MOX_ROUTINE_TABLE_SLOT)},
        {-2485, false, "M", {}, [](Entry& entry) { entry.routineKind = MOX_ROUTINE_LIBRARY; }},
        {-2441,
         false,
         "M",
         {},
         [&](Entry& entry) { entry.routineKind = MOX_ROUTINE_LIBRARY, entry.entry = &longLibrary; }},
        {-2490, false, "M", {named}, [](Entry& entry) { entry.invokeKind = MOX_INVOKE_PUT; }},
        {-2491, false, "M", {Parameter(nullptr, kValue)}, keep},
        {-2504, false, "M", {named}, [](Entry& entry) { entry.optionalCount = 2; }},
        {-2504, false, "M", {}, [](Entry& entry) { entry.convention = 30; }},
        {-2504, false, "M", {}, [](Entry& entry) { entry.parameterCount = 1; }},
        {-2516, false, "M", {named, Parameter(nullptr, MOX_TYPE_LONG)}, keep},
        {-120, false, "M", {named, Parameter("A", MOX_TYPE_LONG)}, keep},
        {-2553, false, "M", {Parameter(nullptr, kResult), Parameter(nullptr, kResult)}, keep},
        {-2554, false, "M", {named, Parameter(nullptr, kResult)}, keep},
        {-2546, true, "_new", {}, keep},
        {-2547, true, "P", {Parameter("a", MOX_THIS_CLASS)}, keep},
        {-2547, true, "P", {}, [](Entry& entry) { entry.resultType = MOX_THIS_CLASS; }},
        {-2548, true, "P", {}, [](Entry& entry) { entry.invokeKind = MOX_INVOKE_GET; }},
        {-2549, true, "P", {}, [](Entry& entry) { entry.routineKind = MOX_ROUTINE_TABLE_SLOT; }},
        {-2550, true, nullptr, {}, keep},
        {-2550, true, "P", {}, [](Entry& entry) { entry.flags = MOX_MEMBER_DEFAULT; }},
        {-2408, true, "Taken", {}, keep},
    };
    const moxClassSymbol& owner = addClass("C");
    // Put straight into the table as a variable, so that the last row meets its name already in
    // use; it is also the one entry that the final count allows.
    instance.names.registeredProcedures.insert(std::make_unique<moxVarSymbol>(instance, true, "Taken"));
    for (const auto& refused : cases) {
        Entry entry = Method(refused.name, refused.parameters);
        refused.change(entry);
        EXPECT_EQ(ToStatus(add(refused.global ? MOX_GLOBAL_PROCEDURES : owner.type.bits(), entry)), refused.status);
    }
    EXPECT_TRUE(owner.members().empty());
    EXPECT_EQ(instance.names.registeredProcedures.size(), 1);
}

// The list is worked through in order: "Good" at index 0 goes in, "_bad" at index 1 stops it and
// is reported, and "Unreached" is not added. The class keeps its one member, and its type is still
// returned along with the error.
TEST_F(Classes, ARefusedMemberStopsTheListButNotTheClass) {
    const HostMethodEntry members[] = {Method("Good"), Method("_bad"), Method("Unreached")};
    int16_t index = -1;
    MOXSTATUS status = 0;
    const MOXTYPE type =
        MOXREGISTERCLASS(&instance, "C", 0, 0, 0, nullptr, 3, members, nullptr, nullptr, 0, &index, &status);
    EXPECT_EQ(ToError(status), Error::UnknownSpecialMember);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ClassByNumber(instance, MOX_TYPE_NUMBER(type))->members().size(), 1);
}

TEST_F(Classes, TheSignatureOfAMember) {
    moxClassSymbol& owner = addClass("C", nullptr, MOX_CLASS_AUTOMATION);
    const HostParameterEntry parameters[] = {Parameter(nullptr, MOX_TYPE_CONTEXT), Parameter("other", MOX_THIS_CLASS),
                                             Parameter(nullptr, kResult), Parameter("extra", MOX_TYPE_VARIANT)};
    HostMethodEntry entry = Method("Item", parameters, MOX_TYPE_LONG);
    entry.convention = 2;
    entry.optionalCount = 1;
    entry.flags = MOX_MEMBER_DEFAULT;
    ASSERT_EQ(add(owner, Method("Item")), Error::None);
    ASSERT_EQ(add(owner, entry), Error::None);

    EXPECT_EQ(owner.FindOwnMember("ITEM")->signatures.size(), 2);
    // MOX_MEMBER_DEFAULT makes the same signature reachable under the empty name as well.
    for (const char* name : {"Item", ""}) {
        const ProcRecord& record = *owner.FindOwnMember(name)->signatures.newest();
        // Five types for four parameters: the first stands ahead of the declared ones.
        // MOX_THIS_CLASS has been replaced by a type with the owner's own number.
        EXPECT_THAT(record.argumentTypes, ElementsAre(TypeHandle(0x010B, 0), TypeCode::Context,
                                                      TypeHandle(TypeCode::GenericObject, owner.number()),
                                                      TypeHandle::fromBits(kResult), TypeHandle(0x8007, 0)));
        // The entry asks for Long, but the result parameter is a Double and decides.
        EXPECT_EQ(record.resultType, TypeCode::Double);
        EXPECT_EQ(record.convention, 11);
        EXPECT_EQ(record.flags, 0x2C04);
        // Only named parameters count here: "other" is 0 and "extra" is 1, though it is the fourth
        // parameter.
        EXPECT_EQ(record.parameterNames.find("Extra"), 1);
    }
}

// Root has the child Middle, Middle has Left and Right, and Apart stands alone. Left reaches Root
// in two steps, by way of Middle.
TEST_F(Classes, Relations) {
    const moxClassSymbol& root = addClass("Root", nullptr, MOX_CLASS_CONVERTIBLE);
    const moxClassSymbol& middle = addClass("Middle", &root);
    const uint16_t left = addClass("Left", &middle).number();
    const uint16_t right = addClass("Right", &middle).number();
    const uint16_t apart = addClass("Apart").number();
    int steps = 0;
    EXPECT_TRUE(ClassDerivesFrom(instance, left, root.number(), &steps));
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(ClassDerivesFrom(instance, root.number(), left));
    EXPECT_EQ(CommonBaseClass(instance, left, right), middle.number());
    // A class counts as a base of itself here, so Root and its descendant give Root; 0 below means
    // that there is no common base.
    EXPECT_EQ(CommonBaseClass(instance, root.number(), right), root.number());
    EXPECT_EQ(CommonBaseClass(instance, left, apart), 0);
    // Only Root was registered with MOX_CLASS_CONVERTIBLE, yet the answer is true for two classes
    // whose nearest common base is Middle.
    EXPECT_TRUE(TestCommonBaseFlag0080(instance, left, right));
    EXPECT_FALSE(TestCommonBaseFlag0080(instance, left, apart));
}

// What the callback answers decides whether it is asked again. After 0 the name counts as absent
// for the rest of the compile, whatever the case of its letters, so "no" brings no second call;
// after 2 it is asked each time. A name that it has registered is found from then on without it,
// even in the next compile.
TEST_F(Classes, TheMemberCallbackIsAskedOnceInEachCompile) {
    moxClassSymbol& owner =
        addClass("C", nullptr, 0, [](MOXTYPE type, intptr_t, const char* name, MOX_HCONTEXT context) {
            calls.emplace_back(name ? name : "(default)");
            const HostMethodEntry entry = Method(name);
            if (calls.back() == "Lazy")
                return static_cast<int16_t>(MOXREGISTERMETHOD(InstanceOf(context), type, 1, &entry, nullptr) + 1);
            return static_cast<int16_t>(calls.back() == "Unsure" ? 2 : 0);
        });
    for (int round = 0; round < 2; ++round) {
        const Compile compile{instance};
        for (const char* name : {"Lazy", "No", "", "Unsure", "Lazy", "no", "", "Unsure"}) {
            EXPECT_EQ(owner.FindMember(name) != nullptr, name == std::string{"Lazy"}) << name;
        }
    }
    // The first round makes five calls and the second four, since "Lazy" is a member by then.
    EXPECT_THAT(calls,
                ElementsAre("Lazy", "No", "(default)", "Unsure", "Unsure", "No", "(default)", "Unsure", "Unsure"));
    EXPECT_EQ(owner.members().size(), 1);
}

TEST_F(Classes, TheEndOfACompileUnbindsAndDropsTemporariesWithoutRevokingThem) {
    moxClassSymbol& owner = addClass("C");
    HostMethodEntry temporary = Method("Temporary");
    temporary.flags = MOX_MEMBER_TEMPORARY | MOX_MEMBER_DEFAULT;
    add(owner, temporary);
    add(owner, Method("Kept"));
    ProcRecord& kept = *owner.FindOwnMember("Kept")->signatures.newest();
    // Shares ownership of the record, so that it can still be read after its member is gone.
    const auto held = owner.FindOwnMember("Temporary")->signatures.newest()->shared_from_this();
    for (int round = 0; round < 2; ++round) {
        const Compile compile{instance};
        // In the second round this shows that the 3 stored below did not outlast the first
        // compile.
        EXPECT_EQ(kept.runtimeSlot, kUnbound);
        EXPECT_EQ(kept.binding, kUnbound);
        kept.runtimeSlot = kept.binding = 3;
        owner.MarkReferenced();
        owner.MarkReferenced();
        EXPECT_THAT(compile.referenced, ElementsAre("C"));
    }
    EXPECT_EQ(owner.FindOwnMember("Temporary"), nullptr);
    EXPECT_EQ(owner.FindOwnMember(""), nullptr);
    // Dropping a temporary leaves its record unrevoked for those who still hold it; after an
    // unregistering, UnregisteringATypeTakesItsDependentsAlong expects the opposite.
    EXPECT_FALSE(held->revoked);
}

TEST_F(Classes, SpecialRoutinesAreInheritedAndHoldTheirLibraryWhileTheClassIsUsed) {
    instance.hooks.loadLibrary = [](const char* name, MOX_HCONTEXT) -> HMOXLIBRARY {
        calls.push_back(std::string{"load "} + name);
        return 1;
    };
    // Only ordinal 7, passed in place of a name, has a routine; a lookup by name finds nothing.
    instance.hooks.getProcedure = [](HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
        return entry == MOX_ORDINAL(7) ? Nothing : nullptr;
    };
    instance.hooks.freeLibrary = [](HMOXLIBRARY, MOX_HCONTEXT) { calls.emplace_back("free"); };

    const moxClassSymbol& base = addClass("Base");
    const uint16_t derived = addClass("Derived", &base).number();
    const auto addSpecial = [&](const char* name, int16_t kind, HostLibraryEntry library) {
        HostMethodEntry entry = Special(name, Nothing);
        entry.routineKind = kind;
        entry.routineNumber = 1;
        entry.entry = &library;
        ASSERT_EQ(add(base, entry), Error::None);
    };
    addSpecial("_new", MOX_ROUTINE_LIBRARY, {"lib", nullptr, 7});
    // Both a name and the ordinal 7 are given. The lookup below is to yield null, so the name has
    // to win over the ordinal.
    addSpecial("_typeOf", MOX_ROUTINE_LIBRARY, {"lib", "missing", 7});
    addSpecial("_addRef", MOX_ROUTINE_TABLE_SLOT, {});

    // Stands in for an object, which begins with a pointer to its table of routines. routineNumber
    // 1 picks the second slot, Nothing; slot 0 is null, so being off by one would show.
    const MOXPROC operations[] = {nullptr, Nothing};
    const MOXPROC* const object = operations;
    EXPECT_EQ(GetSpecialRoutine(instance, derived, SpecialMember::AddRef, &object), Nothing);
    EXPECT_EQ(GetSpecialRoutine(instance, derived, SpecialMember::DecRef, &object), nullptr);
    EXPECT_EQ(GetSpecialRoutine(instance, derived, SpecialMember::TypeOf, &object), nullptr);
    // Both calls come from _typeOf: the library was loaded, the routine was not found, and the
    // library was let go at once. The table slot needs no library.
    EXPECT_THAT(calls, ElementsAre("load lib", "free"));

    calls.clear();
    // Two uses share one load. The first release leaves the library in place and only the second
    // frees it.
    for (int use = 0; use < 2; ++use) {
        ClassUseAdd(instance, derived);
        EXPECT_EQ(GetSpecialRoutine(instance, derived, SpecialMember::New, nullptr), Nothing);
    }
    ClassUseRelease(instance, derived);
    EXPECT_THAT(calls, ElementsAre("load lib"));
    ClassUseRelease(instance, derived);
    EXPECT_THAT(calls, ElementsAre("load lib", "free"));
}

TEST_F(Classes, UnregisteringATypeTakesItsDependentsAlong) {
    NameTables& names = instance.names;
    const moxClassSymbol& user = addClass("User");
    // Ahead of the class that it needs, so that only a second pass can find it.
    auto& record = names.registeredTypes.insert(std::make_unique<moxProcSymbol>(instance, true, "Record"));
    const moxClassSymbol& gone = addClass("Gone");
    moxClassSymbol& derived = addClass("Derived", &gone);
    // Kept as a number because the reference dies with the class.
    const uint16_t goneNumber = gone.number();
    // Record needs Gone only through Derived, so nothing ties it to Gone until Derived is itself
    // taken away.
    record.AddMember(std::make_unique<moxTypeSymbol>(instance, true, "field")).type = derived.type;

    const HostParameterEntry parameter[] = {Parameter("a", gone.type.bits())};
    add(user, Method("Takes", parameter));
    add(user, Method(nullptr, {}, gone.type.bits()));
    add(user, Method("Stays"));
    add(MOX_GLOBAL_PROCEDURES, Method("Procedure", parameter));
    names.defaultVariable =
        &names.registeredProcedures.insert(std::make_unique<moxVarSymbol>(instance, true, "variable"));
    names.defaultVariable->type = derived.type;
    names.defaultClass = &derived;
    const auto held = FindRegisteredProc(instance, "Procedure")->procChain()->newest()->shared_from_this();

    // The class can still be found after this call; it goes, with its dependents, when
    // MOXUNREGISTERCLEAN runs.
    ASSERT_EQ(MOXUNREGISTERTYPE(&instance, "gone"), 0);
    EXPECT_NE(ClassByNumber(instance, goneNumber), nullptr);
    // Writes "-" where no member name is given: "User.-" is the default member of User, while
    // "type Derived.-" is the whole class.
    MOXUNREGISTERCLEAN(&instance, [](HMOX, int16_t isType, const char* name, const char* member) {
        calls.push_back((isType ? "type " : "") + std::string{name} + "." + (member ? member : "-"));
    });
    // Gone itself, which the caller named, is not reported. Record.field comes after Derived,
    // whose removal is the reason for its own.
    EXPECT_THAT(
        calls, ElementsAre("User.Takes", "User.-", "type Derived.-", "type Record.field", "Procedure.-", "variable.-"));
    EXPECT_EQ(ClassByNumber(instance, goneNumber), nullptr);
    EXPECT_EQ(user.members().size(), 1);
    EXPECT_EQ(names.defaultVariable, nullptr);
    EXPECT_EQ(names.defaultClass, nullptr);
    EXPECT_TRUE(held->revoked);
}

TEST_F(Classes, NothingIsUnregisteredDuringACompile) {
    const uint16_t number = addClass("C").number();
    const Compile compile{instance};
    // "x" and "m" name nothing registered here and the last call gets no callback, yet the answer
    // is the same: the running compile takes precedence over what is wrong with the arguments.
    for (MOXSTATUS status :
         {MOXUNREGISTERTYPE(&instance, "C"), MOXUNREGISTERVARFUNC(&instance, "x"),
          MOXUNREGISTERMETHOD(&instance, MOX_TYPE_CLASS_OBJECT, number, "m"), MOXUNREGISTERCLEAN(&instance, nullptr)}) {
        EXPECT_EQ(ToError(status), Error::CompileInProgress);
    }
}

}  // namespace
}  // namespace kx::test
