// Type information as classes, constants, procedures and records.
#include <gmock/gmock.h>

#include "tests/automation/calc_types.h"
#include "tests/automation/probe.h"
#include "tests/automation/server_fixture.h"

namespace kx::test {
namespace {

using testing::HasSubstr;
using testing::Not;

class Import : public ServerTest {
protected:
    Import() : library_{KXCREATETYPEINFO(kCalcTypes, CALC_TYPE_COUNT, 0)} {}
    // Registration ends first, so that the last release can return 0; a type still held by the
    // import would show here.
    ~Import() override {
        IREGTERMINATE(instance());
        EXPECT_EQ(library_->table->unknown.release(library_), 0u);
    }

    /// Lent: the types of a library live and die together.
    ITypeInfo* typeInfo(CalcType index) {
        ITypeInfo* type = nullptr;
        library_->table->getRefTypeInfo(library_, index, &type);
        type->table->unknown.release(type);
        return type;
    }

    MOXSTATUS import(CalcType index, uint16_t flags = 0) {
        return MOXREGISTERTYPEINFO(instance(), typeInfo(index), flags, &imported);
    }

    // The CLSID spells out ID(0xCA1C) from calc_types.c, and the two must stay equal for the class
    // to be found.
    void installCalc(const std::string& server) {
        installClass("calc", "[Class]\nProgID=Calc\nCLSID=0000ca1c-0000-0000-0102-030405060708\n" + server);
    }

    MOXTYPE imported = 0;

private:
    ITypeInfo* library_;
};

TEST_F(Import, ADispatchInterfaceIsCreatedOnTheBusAndGetsMembersOnDemand) {
    installCalc("BusName=org.varnel.Test");
    installService("org.varnel.Test", "tests/automation/odd_server.py");
    startBus();
    ASSERT_EQ(import(CALC), 0);
    EXPECT_EQ(imported, MOXGETCLASS(instance(), "Calc"));
    // The total starts at 1; 2.5 taken 3 times makes 8.5, and 0.5 taken once, as `times` is left
    // out, makes 9. Undeclared is not in the type information and is answered late.
    EXPECT_EQ(runMain(R"(Dim c As New Calc
                         c.Total = 1
                         Print c.Add(times := 3, amount := 2.5) & " " & c.Add(0.5) & " " & c.Total & c.Undeclared)"),
              "8.5 9 9late\n");
    // Total and Describe are missing from the log: Add is the one method used so far, and methods
    // are registered when first needed.
    EXPECT_EQ(folder.read("regmsg.dat"),
              "Processing TypeInfo _MOXCalc\nRegistration Name: Calc\nRegistering method Add in class Calc\n");

    // The server says that it has Faulty's identifier, but no table of functions can reach it.
    ASSERT_EQ(import(FAULTY), 0);
    EXPECT_EQ(runMain(R"(Dim c As Calc, f As Faulty, s As String
                         Set c = CreateObject("Calc") : c.Describe "is ", s : Print s
                         Set f = c)"),
              "is 0\nerror 441\n");
}

TEST_F(Import, NewAsksOnlyForAServerOnTheBus) {
    installCalc("Library=none.so");
    ASSERT_EQ(import(CALC), 0);
    // The class names a library but no bus name, so New yields Nothing rather than an error.
    EXPECT_EQ(runMain(R"(Dim c As Calc : Set c = New Calc : Print "" & (c Is Nothing))"), "-1\n");
}

TEST_F(Import, AReadOnlyPropertyHasNoDeclaredAssignment) {
    ASSERT_EQ(import(CALC), 0);
    Probe probe;
    probe.offer(instance(), "TheCalc", imported);
    EXPECT_EQ(runMain("TheCalc.Total = TheCalc.Fixed : TheCalc.Fixed = 1"), "");
    // Fixed is read by its declared number 9 and Total is set by its number 0. Assigning to Fixed
    // has no declaration, so the name is looked up and gets 5, its length.
    EXPECT_EQ(probe.log, "9:2()? 0:4([-3]3=0) fixed 5:4([-3]2=1) ");
}

TEST_F(Import, AnInterfaceIsCalledThroughItsTable) {
    ASSERT_EQ(import(COUNTER, MOX_IMPORT_ALL_MEMBERS), 0);
    // Greet belongs to the base INamed, so it is not logged among the methods of ICounter, though
    // the script below can call it.
    EXPECT_THAT(folder.read("regmsg.dat"), testing::AllOf(HasSubstr("method Clone"), Not(HasSubstr("method Greet"))));
    const MOXTYPE unknown = MOXGETCLASS(instance(), "IUnknown");
    ASSERT_EQ(
        MOXREGISTERDLLPROCEX(instance(), MOX_PROC_ADDRESS, "Counter", 0, &unknown, MOX_PROC_ROUTINE(TheCounter), 0), 0);
    Probe probe;
    probe.offer(instance(), "TheProbe", MOXOLEENABLE(instance(), "", "", ""));

    // Set o = c fails with 441 because the counter's Query knows no interface but its own.
    // Exchange hands back what v held and leaves True, so "text" is followed by -1.
    EXPECT_EQ(runEach("Dim c As ICounter, o As Object, v : Set c = Counter",
                      {R"(Print c.Advance(40) & " " & c.Clone.Advance(by := 2) & c.Greet(" tooo"))", "c.Advance 0",
                       "Set o = c", R"(v = "text" : Print c.Exchange(v) & v)",
                       "Set v = TheProbe : Set o = c.Exchange(v) : o.Go"}),
              "40 42 t\n5 Invalid procedure call\n441 \ntext-1\n");
    EXPECT_EQ(probe.log, "go 2:1() ");
    // Both counts must be back at zero, including the reference that travelled through Exchange.
    EXPECT_EQ(probe.references + counterReferences, 0u);
}

TEST_F(Import, EnumerationsModulesAndRecords) {
    EXPECT_EQ(import(COLOURS), 0);
    EXPECT_EQ(import(MATHS), 0);
    EXPECT_EQ(MOXREGISTERSTRUCT(instance(), typeInfo(POINT), 0, &imported, 0), 0);
    EXPECT_EQ(runMain(R"(Dim p As Point : p.X = 3 : p.Y = 4
                         Print Red & " " & Blue & " " & Motto & " " & Hypotenuse(p.X, p.Y))"),
              "-2 70000 bright 5\n");
}

TEST_F(Import, RefusesWhatItCannotRegister) {
    EXPECT_EQ(import(CALC), 0);
    // Clears the variable so that the import with MOX_IMPORT_REUSE_CLASS has to fill it in again,
    // with the same class.
    const MOXTYPE first = std::exchange(imported, 0);
    EXPECT_EQ(import(CALC), -2123);
    EXPECT_EQ(import(CALC, MOX_IMPORT_REUSE_CLASS), 0);
    EXPECT_EQ(imported, first);

    EXPECT_EQ(import(LOOP), -2521);
    EXPECT_EQ(import(POINT), -2521);
    EXPECT_EQ(import(COCLASS), -2522);
    EXPECT_EQ(MOXREGISTERENUM(instance(), typeInfo(MATHS), 0, 0), -2522);
    // Padded has the same fields as Point and differs, apart from its name and identifier, in the
    // 8 where Point has 1.
    EXPECT_EQ(MOXREGISTERSTRUCT(instance(), typeInfo(PADDED), 0, nullptr, 0), -1);
    EXPECT_THAT(folder.read("regmsg.dat"), Not(HasSubstr("No string")));

    intptr_t node = 0;
    ASSERT_EQ(MOXGETCLASSAPPL(instance(), first, &node), 0);
    // Calc is described with major version 1: 0x10000 is accepted, and 0x10001 already asks for
    // more.
    EXPECT_EQ(CHECKVERSION("", node, first, 0x10000, nullptr), 1);
    EXPECT_EQ(CHECKVERSION("", node, first, 0x10001, nullptr), 0);
    EXPECT_EQ(REGME(first, node, nullptr, nullptr), 0);
}

TEST_F(Import, WorksForAHostThatSuppliesNoTextsForIt) {
    // The routine finds no text for any number, yet the classes must still get their names.
    MOXSETRESOURCEROUTINE(instance(), [](HMOX, int16_t, char*, int16_t) -> int16_t { return 0; });
    ASSERT_EQ(import(CALC), 0);
    EXPECT_EQ(imported, MOXGETCLASS(instance(), "Calc"));
    EXPECT_EQ(MOXOLEENABLE(instance(), "", "", ""), MOXGETCLASS(instance(), "Object"));
}

TEST_F(Import, LogsEachMemberThatItLeavesOut) {
    EXPECT_EQ(import(FAULTY, MOX_IMPORT_ALL_MEMBERS | MOX_IMPORT_LOG_MESSAGES), 0);
    const std::string log = folder.read("regmsg.dat");
    constexpr std::string_view kLead = "No string for error code ";
    std::vector<int> numbers;
    // Moving `at` past the lead serves twice: atoi starts at the number, and the next search does
    // not find the same place again.
    for (size_t at = 0; (at = log.find(kLead, at)) != log.npos;) numbers.push_back(atoi(&log[at += kLead.size()]));
    EXPECT_THAT(numbers, testing::ElementsAre(312, -2526, -2524, -2528, -2528, -2523, -2525, -2527, 311, -2529));
}

}  // namespace
}  // namespace kx::test
