// The object module of a host's class: compiled against the class, with variables that each object has for itself.
#include <kx/modules.h>
#include <kx/registration.h>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

// The host's object. An object's script variables hang on scriptData, which is read and written
// through the two special members registered in ObjectModule.
struct Sheet {
    int16_t size = 0;
    void* scriptData = nullptr;
};

template <class Routine>
HostMethodEntry Member(const char* name, int16_t convention, Routine* routine) {
    HostMethodEntry entry{};
    entry.name = name;
    entry.convention = convention;
    entry.invokeKind = MOX_INVOKE_METHOD;
    entry.resultType = MOX_TYPE_INTEGER;
    entry.routineKind = MOX_ROUTINE_ADDRESS;
    entry.routine = reinterpret_cast<MOXPROC>(routine);
    return entry;
}

class ObjectModule : public EngineTest {
protected:
    ObjectModule() {
        const auto size = [](Sheet* sheet) { return sheet->size; };
        const auto getData = [](Sheet* sheet, MOX_HCONTEXT) { return sheet->scriptData; };
        const auto putData = [](Sheet* sheet, void* data, MOX_HCONTEXT) { sheet->scriptData = data; };
        // Static, so that the pointer in grow.entry stays valid after the constructor returns.
        static constexpr HostLibraryEntry kScript{"sheet.mxe", nullptr, 0};
        // Grow has no address in the host: its routine is null, and the entry names the module
        // whose script function is called instead.
        HostMethodEntry grow = Member("Grow", MOX_CONVENTION_PLAIN, MOXPROC{});
        grow.routineKind = MOX_ROUTINE_SCRIPT;
        grow.entry = &kScript;
        // The "+" turns a lambda into a plain function pointer, without which Member couldn't
        // deduce its Routine.
        const HostMethodEntry members[] = {Member("Size", MOX_CONVENTION_PLAIN, +size), grow,
                                           Member("_getInstanceData", MOX_CONVENTION_SPECIAL, +getData),
                                           Member("_putInstanceData", MOX_CONVENTION_SPECIAL, +putData)};
        MOXSTATUS status = 0;
        sheetType =
            MOXREGISTERCLASS(instance(), "Sheet", 1, 0, 0, nullptr, 4, members, nullptr, nullptr, 0, nullptr, &status);
        EXPECT_EQ(status, 0);
    }

    // Gives 0 for a sound script and 1 for a faulty one. The output has the module name that
    // Grow's entry refers to.
    MOXSTATUS compileForSheet(std::string_view source) {
        folder.write("sheet.kxs", source);
        return MOXCOMPILECLASS(instance(), "sheet.kxs", "sheet.mxe", nullptr, nullptr, "-X", nullptr,
                               MOX_TYPE_NUMBER(sheetType), MOX_COMPILE_CLASS);
    }

    void publish(const char* name, Sheet& sheet) {
        // The engine is handed the address of the caller's sheet, which therefore has to outlive
        // the scripts that use it.
        void* object = &sheet;
        ASSERT_EQ(MOXREGISTERVAR(instance(), name, sheetType, MOX_SCOPE_GLOBAL), 0);
        ASSERT_EQ(MOXCREATEGLOBAL(instance(), name, sheetType, &object, 0), 0);
    }

    MOXTYPE sheetType = 0;
};

TEST_F(ObjectModule, EachObjectHasItsOwnVariablesAndIsMe) {
    ASSERT_EQ(compileForSheet("Dim total As Integer\nFunction Grow() As Integer\n"
                              "total = total + Size + Me.Size\nGrow = total\nEnd Function\n"),
              0);
    HMOXMODULE module = 0;
    ASSERT_EQ(MOXLOAD(instance(), "sheet.mxe", &module), 0);
    Sheet small{1}, large{10};
    publish("small", small);
    publish("large", large);
    // Each call adds the size twice: small gives 2, large 20, and small again 2 + 2 = 4. With one
    // shared total it would print "2 22 24".
    EXPECT_EQ(runMain("Print small.Grow & \" \" & large.Grow & \" \" & small.Grow"), "2 20 4\n");
    for (Sheet* sheet : {&small, &large}) EXPECT_EQ(MOXFREEOBJECTVARS(instance(), module, sheet), 0);
}

TEST_F(ObjectModule, MeIsNeitherWrittenNorKnownElsewhere) {
    // Me can be read but not assigned to, and a script compiled without a class doesn't know it.
    EXPECT_EQ(compileForSheet(InMain("Dim other As Sheet\nSet other = Me")), 0);
    EXPECT_EQ(compileForSheet(InMain("Dim other As Sheet\nSet Me = other")), 1);
    EXPECT_EQ(compile(InMain("Print Me.Size")).summary(), "63077@2");
}

}  // namespace
}  // namespace kx::test
