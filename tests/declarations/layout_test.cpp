// Where declarations end up in the compiled module: frames, module storage, dialog records and the "-Z" selection.
#include <gmock/gmock.h>
#include <kx/modules.h>

#include <string>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/builtin_ids.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each test compiles a short script, loads it and reads the tables of the resulting module. A
// reference from load ends with the next load, which first unloads the module of the same name, so
// a test must finish with one script before it loads another.
class Layout : public EngineTest {
protected:
    /// Compiles and loads a script in place of the previous one.
    const ModuleContents& load(const std::string& source, const char* options = "") {
        // On the first call there is nothing to unload, hence no check of the result.
        MOXUNLOADBYNAME(instance(), kModuleFile);
        EXPECT_EQ(compile(source, options).summary(), "");
        HMOXMODULE handle = 0;
        EXPECT_EQ(MOXLOAD(instance(), kModuleFile, &handle), 0);
        const ModuleRecord* module = Instance::fromHandle(instance())->state<ModuleTable>().find(handle);
        if (module == nullptr) throw std::runtime_error("no module");
        return *module;
    }
};

/// The operand `index` of each instruction `op`.
std::vector<int> Operands(const ProcTableEntry& procedure, Op op, size_t index = 0) {
    std::vector<int> found;
    for (const Instruction& instruction : Instructions(procedure.code)) {
        if (instruction.op == op) found.push_back(instruction.operands[index]);
    }
    return found;
}

/// "name:offset" for each entry.
std::vector<std::string> Places(const VariableTable& table) {
    std::vector<std::string> places;
    for (size_t i = 0; i < table.entries.size(); ++i) {
        places.push_back(table.names[i] + ":" + std::to_string(table.entries[i].offset));
    }
    return places;
}

TEST_F(Layout, ParametersAndResultLieBelowTheFrame) {
    const ProcTableEntry& function = load("Function F%(a%, b%)\nF = a + b\nEnd Function\n").procedures[0];
    // The two parameters and the result lie 4 bytes apart: -52 and -56, then -60.
    EXPECT_THAT(Operands(function, Op::PUSH_PARAM2_W), ElementsAre(-52, -56));
    EXPECT_THAT(Operands(function, Op::PUSHA_LOC_W), ElementsAre(-60));
    EXPECT_THAT(Operands(function, Op::ENTER_W, 2), ElementsAre(8));
}

TEST_F(Layout, StatementsReuseTheirTemporaries) {
    const std::string callee = "Sub P(a#, b#)\nEnd Sub\nSub Q(a#, b#, c#)\nEnd Sub\n";
    // The slot grows while it ends the area; behind a variable a second one is opened.
    const ModuleContents& module = load(callee + InMain("P 1, 2\nQ 1, 2, 3\nn% = 1\nQ 1, 2, 3\nP 1, 2"));
    // Main has index 2, after P and Q. A Double passed by reference takes 8 bytes: P uses 0 and 8,
    // Q extends the area by 16, and n follows at 24. Later calls start again at 0.
    EXPECT_THAT(Operands(module.procedures[2], Op::GENREF8_W), ElementsAre(0, 8, 0, 8, 16, 0, 8, 16, 0, 8));
    EXPECT_THAT(Places(module.procedures[2].locals), ElementsAre("n:24"));
    // Here n is placed at 16, right behind P's two temporaries, so the area can't grow and Q's
    // third one goes behind n, at 20.
    const ModuleContents& split = load(callee + InMain("P 1, 2\nn% = 1\nQ 1, 2, 3"));
    EXPECT_THAT(Operands(split.procedures[2], Op::GENREF8_W), ElementsAre(0, 8, 0, 8, 20));

    const ProcTableEntry& main = load(InMain("a$ = a$ + a$\na$ = a$ + a$")).procedures[0];
    // Two entries for two concatenations: a$ and one temporary that the second statement uses
    // again.
    EXPECT_THAT(Places(main.locals), testing::SizeIs(2));
    EXPECT_THAT(Operands(main, Op::ENTER_W, 0), ElementsAre(2));
}

TEST_F(Layout, ModuleStorageIsGivenInTheOrderOfFirstUse) {
    const ModuleContents& module =
        load("Dim unused#, a%\nSub P\nStatic s#\na = 1\ns = 1\nEnd Sub\nDim b&\n" + InMain("own% = 1\nb = 1"));
    // The unused name gets no place. a lies at 4, behind the engine's entry, then comes the Static
    // s with 8 bytes, and b is last because Main is the first to use it. own isn't declared, so it
    // belongs to Main.
    EXPECT_THAT(Places(module.variables), ElementsAre("_:0", "a:4", "_:8", "b:16"));
    EXPECT_THAT(Places(module.procedures[1].locals), ElementsAre("own:0"));
}

TEST_F(Layout, TheOptionZDescribesUnusedNames) {
    ASSERT_EQ(MOXREGISTERVAR(instance(), "hosts", MOX_TYPE_LONG, MOX_SCOPE_MODULE), 0);
    folder.write("more.kxs", "Dim included%\n");
    const std::string source =
        "Dim early%\nConst Limit = 1\nType T\na As Long\nEnd Type\nDeclare Sub P BasicLib \"other\"\n"
        "'$INCLUDE: \"more.kxs\"\nDim late%\n";
    EXPECT_THAT(load(source).variables.names, ElementsAre("_"));
    // Without the option the unused names leave no trace; R adds the host's variable.
    EXPECT_THAT(load(source, "-ZR").variables.names, ElementsAre("_", "hosts"));

    const ModuleContents& after = load(source, "-ZI");
    EXPECT_THAT(after.variables.names, ElementsAre("_", "included", "late"));
    EXPECT_THAT(after.types, IsEmpty());

    const ModuleContents& before = load(source, "-ZS");
    EXPECT_THAT(before.variables.names, ElementsAre("_", "early", "Limit"));
    EXPECT_EQ(before.types.size(), 1u);
    EXPECT_EQ(before.externalProcedures.size(), 1u);
}

TEST_F(Layout, ADialogBecomesARecordAndCallsThatDescribeIt) {
    const ModuleContents& module = load(R"(
Static Sub Main
    Dim items$(2)
    Begin Dialog Box 200, 100, "Title"
        TextBox 1, 2, 3, 4, .who
        Text 1, 2, 3, 4, "a"
        CheckBox 1, 2, 3, 4, "b", .ticked
        DropListBox 1, 2, 3, 4, items(), .choice
        OptionGroup .size
        OptionButton 1, 2, 3, 4, "c"
        ButtonGroup .pressed
        PushButton 1, 2, 3, 4, "d", .go
    End Dialog
    Dim d As Box
    Dialog d
    Print Dialog(d)
End Sub
)");
    const TypeDescriptor& record = module.types.back();
    // The button's name "go" makes no member, and the option button counts within size. The last
    // member takes 2 bytes from 14 on, which gives the record's size of 16.
    EXPECT_THAT(Places(record.members), ElementsAre("who:0", "ticked:8", "choice:10", "size:12", "pressed:14"));
    EXPECT_EQ(record.size, 16);

    std::vector<BuiltinId> calls;
    for (const int id : Operands(module.procedures[0], Op::BUILTIN_W)) calls.push_back(static_cast<BuiltinId>(id));
    using B = BuiltinId;
    // Drops the calls that Print adds after the tenth.
    calls.resize(10);
    // The fourth Control is the DropListBox, whose array follows in a call of its own. The two
    // groups make no call.
    EXPECT_THAT(calls, ElementsAre(B::BeginDialog, B::Control, B::Control, B::Control, B::Control, B::ControlArray,
                                   B::Control, B::Control, B::EndDialog, B::Dialog));

    using namespace std::string_literals;
    const std::string constants(module.constants.begin(), module.constants.end());
    // Zero bytes separate the names, so the literal needs its suffix s to be kept whole. "_"
    // stands for a control without a name, and an empty name ends the list.
    EXPECT_THAT(constants, testing::HasSubstr("who\0_\0ticked\0choice\0@size\0_\0#pressed\0go\0\0"s));
    // In a Static procedure the description is the module's, like the array.
    EXPECT_EQ(module.descriptorCount, 2);
}

}  // namespace
}  // namespace kx::test
