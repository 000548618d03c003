// Setting up, copying and releasing variables, records and arrays. The fixture checks that no block is left.
#include "engine/core/values/traversal.h"

#include <kx/classes.h>

#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"
#include "tests/core/values/value_fixture.h"

namespace kx::test {
namespace {

using namespace storage_flag;

#pragma pack(push, 1)
/// Every member lies at an odd address.
struct Record {
    // With packing of 1, this single byte moves name to offset 1; without it, name would begin at
    // offset 0.
    char filler;
    StringDescr name;
    Variant text;
    Variant thing;
    ObjectSlot link;
};

// Holds the variables that are addressed from the first base pointer in walk. Strings and array
// descriptors live in Descriptors, the second one, so the type of an entry decides which struct
// its offset belongs to.
struct Frame {
    Variant variant;
    ObjectSlot automatic;
    ObjectSlot asNew;
    _TAGMOX_HADT data;
    // Its table entry lacks kAutomatic, so setting up and releasing the locals must leave this
    // value alone.
    Variant kept;
};

struct Descriptors {
    StringDescr string;
    ArrayDescr records;
    ArrayDescr objects;
};
#pragma pack(pop)

class Traversal : public ValueFixture {
protected:
    // Positions in types. The handle of an array variable carries the number of its array
    // descriptor, whose elementType in turn names the element.
    enum TypeIndex : uint16_t { kRecord, kRecordArray, kObjectArray, kDataType };
    // The classes as the module numbers them.
    static constexpr uint16_t kPlainClass = 2;
    static constexpr uint16_t kAutomaticClass = 1;

    Traversal() {
        // The list is static because the host routine is a plain function without a fixture
        // pointer, so calls noted by an earlier test have to be dropped here.
        dataCalls.clear();
        types[kRecord].size = sizeof(Record);
        types[kRecord].members.entries = {
            {TypeCode::String, offsetof(Record, name), kText},
            {TypeCode::Variant, offsetof(Record, text), kText},
            {TypeCode::Variant, offsetof(Record, thing), kText},
            {{TypeCode::ClassObject, kPlainClass}, offsetof(Record, link), kObjectMember}};
        // Two dimensions, -1 to 0 and 1 to 1000, give 2 * 1000 = 2000 elements, the count that the
        // first test expects.
        types[kRecordArray] = {
            .size = sizeof(Record), .elementType = {TypeCode::Record, kRecord}, .bounds = {{-1, 0}, {1, 1000}}};
        types[kObjectArray] = {
            .size = sizeof(ObjectSlot), .elementType = {TypeCode::ClassObject, kAutomaticClass}, .bounds = {{1, 3}}};
        types[kDataType].hostValue = 77;

        // Adds one entry with kAutomatic and collects its flags in the table's own flags, which
        // therefore stay the union of the entries added this way.
        const auto local = [&](TypeHandle type, size_t offset, uint16_t flags) {
            locals.entries.push_back({type, static_cast<uint16_t>(offset), static_cast<uint16_t>(flags | kAutomatic)});
            locals.flags |= flags | kAutomatic;
        };
        local(TypeCode::Variant, offsetof(Frame, variant), kText);
        local({TypeCode::ClassObject, kAutomaticClass}, offsetof(Frame, automatic), kObject | kRelease);
        local({TypeCode::NewObject, kPlainClass}, offsetof(Frame, asNew), kObject | kRelease);
        local({TypeCode::Adt, kDataType}, offsetof(Frame, data), kExtensionType);
        local(TypeCode::String, offsetof(Descriptors, string), kText);
        local(TypeHandle{TypeCode::Record, kRecordArray}.with(TypeHandle::kArray), offsetof(Descriptors, records),
              kArray);
        local(TypeHandle{TypeCode::ClassObject, kObjectArray}.with(TypeHandle::kArray), offsetof(Descriptors, objects),
              kArray);
        // Pushed directly and not through local, so that neither the entry nor the table gains a
        // flag from it.
        locals.entries.push_back({TypeCode::Variant, offsetof(Frame, kept), kText});
    }

    // Notes each call and writes 1 on creation, which lets a test see that the routine received
    // the right address.
    static int16_t serveDataType(int16_t action, _TAGMOX_HADT* value, int32_t argument) {
        dataCalls.push_back({action, argument});
        if (action & MOX_ADT_CREATE) Store<_TAGMOX_HADT>(value, 1);
        return 0;
    }

    Error walk(WalkMode mode) { return WalkVariables(context, scope, locals, &frame, &descriptors, mode); }

    // The two object references are stored without calling _addRef, so the count is raised by
    // hand: thing goes from 1 to 3, and releasing the record brings it back to 1.
    void fill(Record& record) {
        AssignStringDescr(context, record.name, "name");
        EXPECT_EQ(SetVariantText(context, record.text, "text"), Error::None);
        record.thing = Variant::ofObject(&thing, classMap[kPlainClass]);
        record.link.handle = HandleOfObject(&thing);
        thing.references += 2;
    }

    static inline std::vector<std::pair<int, int>> dataCalls;
    Counted thing;
    std::vector<TypeDescriptor> types{4};
    // Must stand before classMap, which reads it: members are initialised in the order of their
    // declaration.
    uint16_t plainClass = registerCountedClass("Plain");
    std::vector<uint16_t> classMap{0, registerCountedClass("Automatic", MOX_CLASS_AUTO_CREATE), plainClass};
    std::vector<void*> routines{reinterpret_cast<void*>(serveDataType)};
    // Built from the three vectors above, so it has to be declared after them.
    TypeScope scope{types, classMap, routines, 0x10001};
    VariableTable locals;
    Frame frame{};
    Descriptors descriptors{};
};

TEST_F(Traversal, SetsUpAndReleasesEveryKindOfLocal) {
    ASSERT_EQ(walk(WalkMode::InitialiseLocals), Error::None);
    // One reference comes from frame.automatic and three from the object array with bounds 1 to 3.
    // The As New variable stays null and adds none.
    EXPECT_EQ(created.references, 4);
    EXPECT_EQ(frame.automatic.object(), &created);
    EXPECT_EQ(frame.asNew.object(), nullptr);
    // Unary plus makes a temporary, so the macro does not bind a reference to a member that may be
    // misaligned.
    EXPECT_EQ(+frame.asNew.classWord, plainClass | 0x8000);
    EXPECT_EQ(+descriptors.records.flags, 0x4201);
    ASSERT_EQ(+descriptors.records.count, 2000);
    ArrayBlock& block = *descriptors.records.block;
    EXPECT_TRUE(block.isHuge);
    EXPECT_EQ(block.bounds()[0], (ArrayBounds{-1, 0}));

    // Filling the last of the 2000 elements shows that the release gets to the end of the block:
    // if it stopped short, thing would keep 3 references.
    auto& last = *reinterpret_cast<Record*>(block.element(1999));
    EXPECT_EQ(+last.link.classWord, plainClass);
    fill(last);
    AssignStringDescr(context, descriptors.string, "string");
    ASSERT_EQ(SetVariantText(context, frame.variant, "variant"), Error::None);
    frame.kept = value("S static");

    // Two of the array's three references go here, from 4 to 2. The third and that of
    // frame.automatic are left for the walks below.
    EXPECT_EQ(WalkArrayVariable(context, descriptors.objects, WalkMode::Release, 1), Error::None);
    EXPECT_EQ(created.references, 2);
    // The second round must find nothing to do; a repeated release would push created below 0 and
    // add a call to dataCalls.
    for (int round = 0; round < 2; ++round) EXPECT_EQ(walk(WalkMode::ReleaseLocals), Error::None);
    EXPECT_EQ(created.references, 0);
    EXPECT_EQ(thing.references, 1);
    EXPECT_EQ(Shown(frame.kept), "S static");
    EXPECT_EQ(dataCalls, (std::vector<std::pair<int, int>>{{0x204, 77}, {0x404, 0}}));
}

TEST_F(Traversal, AFailedSetUpCanBeReleased) {
    FailNthAllocation(1);
    EXPECT_EQ(walk(WalkMode::InitialiseLocals), Error::OutOfMemory);
    EXPECT_FALSE(descriptors.objects.block);
    EXPECT_EQ(walk(WalkMode::ReleaseLocals), Error::None);
    EXPECT_EQ(created.references, 0);
}

TEST_F(Traversal, ACopiedRecordSharesNothingEvenWhenMemoryRunsOut) {
    Record source{};
    fill(source);
    for (size_t failing : {0, 1, 2}) {
        // The assignment leaves copy sharing the source's string and variant text until CopyFixUp
        // gives it its own.
        Record copy = source;
        FailNthAllocation(failing);
        EXPECT_EQ(WalkRecord(context, scope, types[kRecord], &copy, WalkMode::CopyFixUp),
                  failing != 0 ? Error::OutOfMemory : Error::None);
        // A text that could not be copied must end up empty. If it still named the source's text,
        // releasing copy would free that as well, which the check on source.name would show.
        EXPECT_EQ(TextOf(copy.name), failing == 1 ? "" : "name");
        EXPECT_EQ(Shown(copy.text), failing == 2 ? "Empty" : "S text");
        // The source accounts for 3 and the copy for 2 more, even when a text failed: the walk
        // carries on past the error, so the release that follows stays balanced.
        EXPECT_EQ(thing.references, 5);
        EXPECT_EQ(WalkRecord(context, scope, types[kRecord], &copy, WalkMode::Release), Error::None);
        EXPECT_EQ(TextOf(source.name), "name");
    }
    EXPECT_EQ(WalkRecord(context, scope, types[kRecord], &source, WalkMode::Release), Error::None);
    EXPECT_EQ(thing.references, 1);
}

TEST_F(Traversal, HandsBackTheErrorThatAHostRoutinePosted) {
    const MOXADTPROC refuse = [](int16_t, _TAGMOX_HADT*, int32_t) -> int16_t {
        HMOX current = nullptr;
        MOXGETCURRENTINSTANCE(&current);
        // The routine is given neither instance nor context, so it finds them through the current
        // instance.
        return ToStatus(SetContextError(Instance::fromHandle(current)->context, Error::Overflow));
    };
    // The scope was built before this, and the expected Overflow depends on it seeing the replaced
    // entry.
    routines[0] = reinterpret_cast<void*>(refuse);
    const VarEntry variable{{TypeCode::Adt, kDataType}, 0, kExtensionType};
    EXPECT_EQ(WalkVariable(context, scope, variable, &frame, WalkMode::Initialise), Error::Overflow);
    EXPECT_FALSE(context.hasPendingError());
}

TEST_F(Traversal, ExtensionsCallThroughAFunctionTable) {
    // Index 1 in the call below has to reach the pointer that lies directly after head.
    const struct {
        XDLLFUNCTABLE head;
        MOXADTPROC second;
    } table{{}, serveDataType};
    _TAGMOX_HADT data = 0;
    ADTHELPER(&table.head, 1, MOX_ADT_CREATE, &data, 5);
    EXPECT_EQ(data, 1u);
}

}  // namespace
}  // namespace kx::test
