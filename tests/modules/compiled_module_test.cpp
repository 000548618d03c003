// What the compiler puts into a module's tables, its limits, and what a failed write leaves.
#include <gmock/gmock.h>
#include <kx/registration.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/core/modules/instruction.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Kind = TypeDescriptor::Kind;

/// `count` copies of `pattern`, with each "#" replaced by the copy's number.
std::string Numbered(int count, const std::string& pattern) {
    // Copies are numbered from 0, so two copies of "v#% = 1\n" give "v0% = 1\nv1% = 1\n". A count
    // of 0 gives an empty text.
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (char c : pattern) text += c == '#' ? std::to_string(i) : std::string(1, c);
    }
    return text;
}

/// "name type:number @offset flags" for each entry, the type word and the flags in hexadecimal.
std::vector<std::string> Shown(const VariableTable& table) {
    // An Integer local i at offset 24 shows as "i 80:0 @24 4". The buffer holds just the numbers;
    // the name is joined on outside it, so a long name cannot be cut off. Names and entries are
    // read by the same index and must run in parallel.
    std::vector<std::string> lines;
    for (size_t i = 0; i < table.entries.size(); ++i) {
        const VarEntry& entry = table.entries[i];
        char text[64];
        std::snprintf(text, sizeof text, " %x:%d @%d %x", entry.type.word, entry.type.number, entry.offset,
                      entry.flags);
        lines.push_back(table.names[i] + text);
    }
    return lines;
}

/// A script that uses `depth` record types, each inside the next.
std::string NestedTypes(int depth) {
    // For a depth of 3, t1 holds an Integer, t2 holds a t1 and t3 holds a t2, and Main declares a
    // t3. Each type comes after the one it contains. The assignment a = a uses the variable, since
    // a declaration that nothing uses may be left out of the tables, as the Global called unused
    // is further down.
    std::string source = "Type t1\nm As Integer\nEnd Type\n";
    for (int i = 2; i <= depth; ++i) {
        source += "Type t" + std::to_string(i) + "\nm As t" + std::to_string(i - 1) + "\nEnd Type\n";
    }
    return source + "Sub Main\nDim a As t" + std::to_string(depth) + "\na = a\nEnd Sub\n";
}

// Registration needs an address to record. The tests that register Fit compile or load scripts and
// run none of them, so the body can stay empty.
void Routine() {}

// Most tests here pass a script to compiled() and compare the tables of the module that comes
// back. RegisterParts() takes the instance as an argument so that one test can register the same
// things in a second engine, where they get other numbers.
class CompiledModule : public EngineTest {
protected:
    ModuleContents compiled(const std::string& source) {
        // These checks are EXPECT and not ASSERT because a fatal assertion needs a function that
        // returns void. After a failure the caller still gets a module, perhaps an empty one,
        // which is why the tests use at() or assert a size before they index.
        EXPECT_EQ(compile(source).summary(), "");
        const std::string file = folder.read(kModuleFile);
        ModuleContents module;
        EXPECT_EQ(DecodeModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, module), Error::None);
        // No fault becomes a default ModuleFault with an empty text, so a failure of this check
        // prints what the verifier objected to.
        EXPECT_EQ(VerifyModule(module).value_or(ModuleFault{}).what, "");
        return module;
    }

    /// Registers the class Part, the record Point and a routine Fit that takes one of each.
    static MOXTYPE RegisterParts(HMOX instance) {
        // The class comes first because Fit's prototype needs its handle. The 12 is the version
        // that a module using Part records in its class references.
        const MOXTYPE part =
            MOXREGISTERCLASS(instance, "Part", 12, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        const MOX_TYPEFIELD fields[] = {{"x", 0x80, 0}};
        // The count passed with this array is 2 though it has three entries: the first is not a
        // parameter, and the parameters start at index 1. MOXGETPROCPROTOTYPE fills its array in
        // the same layout.
        const MOXTYPE types[] = {5, part | TypeHandle::kByValue, MOXREGISTERTYPE(instance, "Point", 1, fields)};
        EXPECT_EQ(MOXREGISTERDLLPROCEX(instance, MOX_PROC_ADDRESS, "Fit", 2, types, MOX_PROC_ROUTINE(Routine), 0), 0);
        return part;
    }
};

// The module's encoding follows the bytes of the main source alone. Plain ASCII counts as UTF-8,
// and one byte that is not valid UTF-8 is enough to change the answer, even inside a comment. An
// include in the other encoding changes nothing in either direction.
TEST_F(CompiledModule, IsInWindows1252WhenItsSourceIsNotUtf8WhateverItsIncludesAre) {
    using platform::ScriptEncoding;
    // The escape \xE9 puts a single Windows-1252 byte into the file, while the é typed directly in
    // the next line becomes two bytes of UTF-8.
    folder.write("latin.inc", "Const Latin = \"caf\xE9\"\n");
    folder.write("unicode.inc", "Const Unicode = \"café\"\n");
    const std::pair<std::string, ScriptEncoding> cases[] = {
        {"Sub Main\nPrint \"cafe\"\nEnd Sub\n", ScriptEncoding::Utf8},
        {"Sub Main\nPrint \"café ☕\" ' déjà\nEnd Sub\n", ScriptEncoding::Utf8},
        {"Sub Main\nPrint \"caf\xE9\"\nEnd Sub\n", ScriptEncoding::Windows1252},
        {"Sub Main ' d\xE9j\xE0\nEnd Sub\n", ScriptEncoding::Windows1252},
        {"'$INCLUDE: \"unicode.inc\"\nSub Main\nPrint Unicode\nEnd Sub\n", ScriptEncoding::Utf8},
        {"'$INCLUDE: \"latin.inc\"\nSub Main\nPrint Latin\nEnd Sub\n", ScriptEncoding::Utf8},
        {"'$INCLUDE: \"unicode.inc\"\nSub Main\nPrint \"caf\xE9\"\nEnd Sub\n", ScriptEncoding::Windows1252},
    };
    for (const auto& [source, encoding] : cases) EXPECT_EQ(compiled(source).encoding, encoding) << source;
}

TEST_F(CompiledModule, EntersVariablesWhereTheyLive) {
    const ModuleContents module = compiled(R"(
Option Compare Text
Global g As String
Global unused As Long
Dim m As Double
Dim t As String
Private Sub Work(n As Integer)
    Static s As String
    Dim v, i As Integer
    g = t: m = n: s = "a": v = 1: i = 1
End Sub
)");
    // The static s is listed here without its name, because it lives in the module's storage
    // though it belongs to Work. The Global g is missing because globals have a table of their
    // own.
    EXPECT_THAT(Shown(module.variables), ElementsAre("_ e:0 @0 203", "t 4:0 @0 12", "m 83:0 @4 0", "_ 4:0 @8 12"));
    EXPECT_EQ(module.descriptorCount, 2);
    // Strings and plain values have offsets in separate areas. The Double m starts at 4 and ends
    // at 4 + 8 = 12. The Strings t and s start at 0 and 8, and two places of 8 bytes add the 16.
    EXPECT_EQ(module.storageSize, 12 + 16);
    EXPECT_TRUE(module.compareText);
    // Only g is entered, since no statement uses the other Global.
    ASSERT_EQ(module.globals.size(), 1u);
    EXPECT_EQ(module.globals[0].name, "g");

    const ProcTableEntry& work = module.procedures.at(0);
    EXPECT_TRUE(work.isPrivate);
    EXPECT_EQ(std::pair(work.firstLine, work.lastLine), (std::pair<uint16_t, uint16_t>{7, 11}));
    EXPECT_THAT(work.prototype.parameterNames, ElementsAre("n"));
    // Both s and v are at offset 8 without a clash: s is in the module's storage and v in the
    // procedure's own. The Variant v takes 16 bytes, which puts i at 24. The parameter n is not
    // among the locals.
    EXPECT_THAT(Shown(work.locals), ElementsAre("s 4:0 @8 12", "v 7:0 @8 16", "i 80:0 @24 4"));
}

TEST_F(CompiledModule, StoresConstantsOnceAndStringsAsFixedOnes) {
    const ModuleContents module = compiled(R"(
Global Const word = "abcdef"
Const tail = "def"
Sub Main
    Dim s As String
    s = tail
    s = "def"
End Sub
)");
    EXPECT_EQ(module.globals.at(0).type, TypeHandle(TypeCode::FixedString, 6));
    // The text of tail is the end of "abcdef", so it gets no bytes of its own: its type gives the
    // length 3, and its offset 3 points at the "d". The literal "def" in Main adds no entry
    // either.
    EXPECT_THAT(Shown(module.variables), ElementsAre("_ e:0 @0 203", "tail 6:3 @3 20"));
    EXPECT_EQ(module.constants.size(), 16u);
}

TEST_F(CompiledModule, DescribesEachTypeOnceAndMembersFirst) {
    // The upper half of a type handle is its number and the lower half its type word. Shown()
    // prints the two apart, so the expected text needs just the number.
    const auto part = std::to_string(RegisterParts(instance()) >> 16);
    const ModuleContents module = compiled(R"(
Type Inner
    label As String
    owner As Part
End Type
Type Outer
    code As String * 3
    inside As Inner
End Type
Dim a As Outer, grid(1 To 2, -3 To 4) As Outer, list() As Long
Sub Main
    a.code = "x": grid(1, 1).code = "y": ReDim list(5)
End Sub
)");
    ASSERT_EQ(module.types.size(), 4u);
    // Inner gets number 0 and Outer number 1, because a member's type must exist before the type
    // that refers to it. Members are packed: after the three characters of code, inside starts at
    // offset 3.
    EXPECT_THAT(Shown(module.types[0].members), ElementsAre("label 4:0 @0 12", "owner 2008:" + part + " @8 93"));
    EXPECT_THAT(Shown(module.types[1].members), ElementsAre("code 6:3 @0 0", "inside 2000:0 @3 93"));
    const TypeDescriptor& grid = module.types[2];
    EXPECT_EQ(grid.elementType, TypeHandle(TypeCode::Record, 1));
    // This is not the size of the whole array. The bounds 1 To 2 and -3 To 4 make 2 * 8 = 16
    // elements, and each of them takes more than 11 bytes.
    EXPECT_EQ(grid.size, 17);
    EXPECT_EQ(grid.bounds.at(1).lower, -3);
    // An array declared with empty parentheses has no bounds in its descriptor; the ReDim in Main
    // does not add them.
    EXPECT_TRUE(module.types[3].bounds.empty());
    // The number after each colon is an index into module.types: a and the elements of grid share
    // the one description of Outer, while each array has a descriptor of its own.
    EXPECT_THAT(Shown(module.variables),
                ElementsAre("_ e:0 @0 203", "a 2000:1 @4 93", "grid 6000:2 @0 93", "list 4481:3 @8 13"));
    ASSERT_EQ(module.classReferences.size(), 1u);
    EXPECT_EQ(module.classReferences[0].version, 12u);
}

TEST_F(CompiledModule, DescribesADataTypeThatHasAMemberOfItsOwnType) {
    // The member's type stands for the data type being registered, which has no number yet. In the
    // module it becomes number 0, the index of Node's own descriptor.
    const MOX_ADTMEMBER members[] = {{"successor", MOX_TYPE_THIS_ADT, 4}};
    const MOX_ADTROUTINES routines{"nodes", "Manage", MOX_ORDINAL(7), MOX_ORDINAL(8), "Assign"};
    MOXREGISTERADT(instance(), "Node", 0x12345, 1, members, 0, nullptr, 0, &routines);
    const ModuleContents module = compiled(InMain("Dim a As Node, b As Node\na = b"));

    const TypeDescriptor& node = module.types.at(0);
    EXPECT_EQ(node.kind, Kind::Extension);
    // Only the low 16 bits of the registered 0x12345 are kept.
    EXPECT_EQ(node.hostValue, 0x2345);
    // These are indexes into the module's imports, in the order of the registered routines. The
    // two given by ordinal have no name, so the compiler makes one from the routine's position and
    // the type: "_1Node" and "_2Node".
    EXPECT_THAT(node.entryPoints, ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(Shown(node.members), ElementsAre("successor 2004:0 @4 b"));
    EXPECT_THAT(NamesOf(module.imports, &DllImportEntry::declaredName),
                ElementsAre("Manage", "_1Node", "_2Node", "Assign"));
}

TEST_F(CompiledModule, NamesEachLibraryAndRoutineOnce) {
    const ModuleContents module = compiled(R"(
Declare Sub One Lib "user" ()
Declare Sub Two Lib "USER.dll" Alias 17 ()
Declare Sub Three Lib "libm.so.6" Alias "fegetround" ()
Declare Sub Four Lib "never" ()
Declare Sub Five BasicLib "other" Alias "Real" ()
Sub Main
    Call One: Call Two: Call Three: Call One: Call Five: Call Five
End Sub
)");
    // "user" and "USER.dll" count as one library, under the first spelling with the extension
    // added, while "libm.so.6" stays as written. "never" is missing because no statement calls
    // Four.
    EXPECT_THAT(module.libraries, ElementsAre("user.DLL", "libm.so.6"));
    // Two is imported by its ordinal, 17, so it adds no entry name. Three is entered under its
    // alias, and the second call of One adds nothing.
    EXPECT_THAT(NamesOf(module.imports, &DllImportEntry::entryName), ElementsAre("One", "fegetround"));
    EXPECT_EQ(module.imports.at(1).ordinal, 17);
    // One, Two and Three have a target each, however often they are called. Five comes from a
    // BasicLib, so it is listed with the external procedures instead, under its alias.
    EXPECT_EQ(module.callTargets.size(), 3u);
    EXPECT_THAT(NamesOf(module.externalProcedures, &ExternDeclEntry::name), ElementsAre("Real"));
}

TEST_F(CompiledModule, LoadsWhereItsClassesAndRecordsHaveOtherNumbers) {
    const MOXTYPE part = RegisterParts(instance());
    // The script uses Part, Point and Fit, so the module refers to all three, and loading it has
    // to find each of them in the other engine.
    compiled("Sub Use(p As Part)\nDim where As Point\nFit p, where\nEnd Sub");

    HMOX other = nullptr;
    ASSERT_EQ(MOXINITIATE(&other, 0), 0);
    // One more class ahead of Part shifts the number that Part gets. The ASSERT_NE below makes
    // sure of that, since with equal handles the test would prove nothing.
    MOXREGISTERCLASS(other, "Earlier", 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    const MOXTYPE otherPart = RegisterParts(other);
    ASSERT_NE(otherPart, part);
    HMOXMODULE module = 0;
    MOXTYPE types[2] = {};
    EXPECT_EQ(MOXLOAD(other, kModuleFile, &module), 0);
    // The result is the number of parameters, here 1, and the parameter p is at index 1. It must
    // have the handle from this engine and not the one that was current at compile time.
    EXPECT_EQ(MOXGETPROCPROTOTYPE(other, module, 0, types, 2), 1);
    EXPECT_EQ(types[1], otherPart);
    MOXTERMINATE(other);
}

TEST_F(CompiledModule, StopsAtEachLimitOfTheFormat) {
    using Source = std::function<std::string(int)>;
    const auto declared = [](const char* declaration, const char* use) -> Source {
        // Every declaration is paired with a use inside Main, because unused ones may not reach
        // the tables that the limits apply to. The lambda outlives this call, which is fine, as
        // the pointers it copies are to string literals.
        return [=](int n) { return Numbered(n, declaration) + InMain(Numbered(n, use)); };
    };
    const struct {
        Source source;
        // The largest count that still compiles; one more must fail with the error beside it.
        int most;
        int error;
    } cases[] = {
        {[](int n) { return Numbered(n, "Sub p#\nEnd Sub\n"); }, 512, 63382},
        {declared("Dim v#%\n", "v# = 1\n"), 1023, 63377},  // The hidden variable is one of the 1,024.
        {declared("Global v#%\n", "v# = 1\n"), 1024, 63374},
        {declared("", "v#% = 1\n"), 1024, 63375},
        {declared("Dim a#%(1)\n", "a#(1) = 1\n"), 512, 63386},
        {NestedTypes, 512, 63386},
        {declared("Declare Sub p# Lib \"l#\" ()\n", "p#\n"), 128, 63385},
        {declared("Declare Sub p# BasicLib \"s\" ()\n", "p#\n"), 512, 63373},
    };
    for (const auto& each : cases) {
        // Compiling at the limit and just past it catches a limit that moves in either direction.
        EXPECT_EQ(compile(each.source(each.most)).status, 0) << each.error;
        // Statuses for these errors are negative. The cast turns -2154, for example, into the
        // 63382 that the table holds.
        EXPECT_EQ(static_cast<uint16_t>(compile(each.source(each.most + 1)).status), each.error);
    }

    // These errors have no count in the table above. The number inside each text keeps the texts
    // different, as equal ones would be stored once. For the repeated Declare, 2561 is one too
    // many, but 2560 does not compile either: it runs into another limit, with another error.
    const std::pair<std::string, int> beyond[] = {
        {InMain(Numbered(1000, "s$ = \"a text that takes up room, number #\"\n")), 63383},
        {declared("Declare Sub p# Lib \"l\" Alias 1 ()\n", "p#\n")(2561), 63384},
        {declared("Declare Sub p# Lib \"l\" Alias 1 ()\n", "p#\n")(2560), 63379},
    };
    for (const auto& [source, error] : beyond) {
        EXPECT_EQ(static_cast<uint16_t>(compile(source).status), error);
        // The same error must come back when the fourth argument, which names the output file in
        // other tests, is changed.
        EXPECT_EQ(static_cast<uint16_t>(compile(source, "", nullptr, "").status), error);
    }
}

TEST_F(CompiledModule, ReportsAFileThatCannotBeWritten) {
    // The folder "absent" does not exist, so the file cannot even be created. That has its own
    // error, apart from the 63291 for a file that was opened but not completed.
    EXPECT_EQ(static_cast<uint16_t>(compile(InMain(""), "", nullptr, "absent/out.mxe").status), 63292);

    FileSystemHooks standard;
    ASSERT_EQ(MOXGETFILESYSTEM(instance(), &standard, sizeof standard), 0);
    // Both sets of hooks start as copies of the engine's own, so that one function fails and the
    // others keep working.
    FileSystemHooks fullDisk = standard;
    // A disk that fills up shows as a short count: asked for 100 bytes, this reports 99.
    fullDisk.write = [](HMOXFILE, const void*, uint32_t count) { return static_cast<int32_t>(count - 1); };
    FileSystemHooks lateFailure = standard;
    // The file is really closed, so no handle leaks, and then a lower status is reported. The
    // lambda calls MOXCLOSEFILE because without captures it cannot reach the local table. It
    // stands for data that is lost only when the file is closed.
    lateFailure.close = [](HMOXFILE file) { return static_cast<MOXSTATUS>(MOXCLOSEFILE(file) - 1); };
    for (const FileSystemHooks& hooks : {fullDisk, lateFailure}) {
        MOXSETFILESYSTEM(instance(), &hooks, sizeof hooks);
        EXPECT_EQ(static_cast<uint16_t>(compile(InMain("")).status), 63291);
    }
}

TEST_F(CompiledModule, KeepsTheOldFileWhenTheDiskFillsUp) {
    compiled(InMain(""));
    const std::string old = folder.read(kModuleFile);
    // A hundred variables, each with an assignment, make a module too big for the limit set below.
    folder.write(kSourceFile, InMain(Numbered(100, "v#% = 1\n")));

    // The limit is the whole process's, so a child of this one takes it.
    const auto compileWithoutRoom = [&] {
        const rlimit limit{1024, 1024};
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails instead and the compiler can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        const MOXSTATUS status = MOXCOMPILE(instance(), kSourceFile, kModuleFile, nullptr, nullptr, "", nullptr);
        // An exit code has room for 8 bits, so the status is compared here and only the verdict is
        // passed on. _exit leaves without running exit handlers, which belong to the parent.
        _exit(static_cast<uint16_t>(status) == 63291 ? 0 : 1);
    };
    EXPECT_EXIT(compileWithoutRoom(), testing::ExitedWithCode(0), "");
    // The child shares the folder with this process, so whatever it did to the module file would
    // show here.
    EXPECT_EQ(folder.read(kModuleFile), old);
}

/// Each copy back below fills the fixed-length String that it writes into, whether its address comes from a variable,
/// a parameter passed by reference, or an element of an array of the module's, the procedure's or a parameter's. Moved
/// on inside that String, or made longer, each overruns it, and the loader refuses it.
TEST_F(CompiledModule, RefusesEveryCopyBackMovedOrLengthenedPastWhatItWritesInto) {
    ModuleContents module = compiled(R"(Type Fixed
    n As Integer
    text As String * 6
End Type
Dim m(3) As Fixed, ms(2) As String * 6
Sub Take(s As String)
End Sub
Sub ByRec(r As Fixed, q() As Fixed)
    Take r.text
    Take q(1).text
End Sub
Sub Main
    Dim a(3) As Fixed, f As Fixed, s(2) As String * 6, t As String * 6
    Take a(1).text
    Take s(1)
    Take f.text
    Take t
    Take m(1).text
    Take ms(1)
    ByRec f, a
End Sub
)");
    // A move of 1 to 5 still starts inside the String, and it is the end of the copy that falls
    // outside.
    constexpr int kLongestMove = 5;  // the String is 6 long
    int copies = 0;
    for (ProcTableEntry& procedure : module.procedures) {
        // The start of every instruction is collected first, because the loop has to look back
        // three instructions and code can only be walked forwards.
        std::vector<size_t> starts;
        ForEachOpcode(procedure.code, [&](Op, size_t offset) { starts.push_back(offset); });
        for (size_t i = 0; i < starts.size(); ++i) {
            const Op op = OpcodeAt(procedure.code, starts[i]);
            if (op != Op::OP_COPYBK_W) continue;
            ++copies;
            uint8_t* const copy = &procedure.code[starts[i]];
            const OpcodeInfo& info = InfoOf(op);
            // The first operand is the number of subscripts: 0 for a plain variable or member, 1
            // for an element of an array.
            const int levels = ReadOperand(copy, info.operands[0]);
            ASSERT_LE(levels, 1);
            ASSERT_GE(i, 3u);
            // Without subscripts the copy names its offset; with them, the element's was pushed before its index.
            uint8_t* const moved = levels == 0 ? copy + info.operands[2].position : &procedure.code[starts[i - 3]];
            uint8_t* const length = copy + info.operands[3].position;
            // Each change is checked alone: the old value is put back before the next one. The
            // code is patched in place and never resized, so the pointers into it stay valid.
            const auto change = [&](uint8_t* at, int by) {
                const uint16_t old = Load<uint16_t>(at);
                // For an element, the value to change is an opcode and not an operand. The small
                // integers have consecutive opcodes from PUSHI_0 on, so adding 5 to the one that
                // pushes 2 gives the one that pushes 7.
                const bool isOpcode = at == &procedure.code[starts[i - 3]] && levels == 1;
                Store<uint16_t>(at, static_cast<uint16_t>(old + by));
                SCOPED_TRACE(std::string{OpcodeName(op)} + " at " + std::to_string(starts[i]) + " with " +
                             (isOpcode       ? "the element's offset"
                              : at == length ? "its length"
                                             : "its offset") +
                             " changed by " + std::to_string(by));
                EXPECT_THAT(VerifyModule(module).value_or(ModuleFault{}).what,
                            HasSubstr("a copy back writes outside the variable it names"));
                Store<uint16_t>(at, old);
            };
            // The untouched module must pass first; otherwise a refusal below might not come from
            // the change.
            ASSERT_EQ(VerifyModule(module).value_or(ModuleFault{}).what, "");
            if (levels == 1) {
                const int pushed =
                    static_cast<int>(OpcodeAt(procedure.code, starts[i - 3])) - static_cast<int>(Op::PUSHI_0);
                // Even after the longest move the opcode must still be one that pushes a small
                // integer. Beyond that range it would be a different instruction, and the module
                // could be refused for another reason.
                ASSERT_TRUE(pushed >= 0 && pushed + kLongestMove <= kLargestSmallInteger) << pushed;
            }
            for (int by = 1; by <= kLongestMove; ++by) change(moved, by);
            // The length 6 becomes 7, 8, 106 and 6 + 65520 = 65526. The last still fits in 16
            // bits, and would be negative if it were read as signed.
            for (const int by : {1, 2, 100, 0xFFF0}) change(length, by);
        }
    }
    // Two calls of Take in ByRec and six in Main. The count also shows that the loop found copies
    // to test at all.
    EXPECT_EQ(copies, 8);
}

/// Each store below fills the fixed-length String that it writes into: of a variable, a member of a parameter, or an
/// element of an array of the module's, the procedure's or a parameter's, with or without a lock between the address
/// and the store.
/// Made longer, each overruns it, and the loader refuses it.
TEST_F(CompiledModule, RefusesEveryFixedLengthStoreMadeLongerThanItsString) {
    ModuleContents module = compiled(R"(Type Fixed
    n As Integer
    text As String * 6
End Type
Dim m(3) As Fixed, ms(2) As String * 6, mt As String * 6
Sub ByRec(r As Fixed, q() As Fixed)
    r.text = "abc"
    q(1).text = "abc"
End Sub
Sub Main
    Dim a(3) As Fixed, f As Fixed, s(2) As String * 6, t As String * 6, i As Integer
    a(1).text = "x"
    s(1) = "x"
    f.text = "x"
    t = "x"
    m(1).text = "x"
    ms(i) = "x"
    mt = "x"
    a(i).text = "y"
    ByRec f, a
End Sub
)");
    int stores = 0;
    for (ProcTableEntry& procedure : module.procedures) {
        // The length is changed while the walk stands on the instruction. That does not disturb
        // the walk, since the opcode stays as it is and the operand is restored before the next
        // step.
        ForEachOpcode(procedure.code, [&](Op op, size_t offset) {
            if (op != Op::STORE_FIXED_W) return;
            ++stores;
            // The operand is the length of the destination, 6, and not that of the text: "abc" and
            // "x" are both shorter.
            uint8_t* const length = &procedure.code[offset] + InfoOf(op).operands[0].position;
            const uint16_t old = Load<uint16_t>(length);
            for (const int by : {1, 100, 0xFFF0}) {
                SCOPED_TRACE("the store at " + std::to_string(offset) + " made longer by " + std::to_string(by));
                Store<uint16_t>(length, static_cast<uint16_t>(old + by));
                EXPECT_THAT(VerifyModule(module).value_or(ModuleFault{}).what,
                            HasSubstr("a fixed-length store is longer than its destination"));
            }
            Store<uint16_t>(length, old);
        });
    }
    // Two stores in ByRec and eight in Main.
    EXPECT_EQ(stores, 10);
}

TEST_F(CompiledModule, IsListedBesideItsSourceAndUnloaded) {
    // A declaration, a statement and a comment on one line show that the source is copied into the
    // listing unchanged, next to the instructions made from it.
    const std::string line = "Dim n%: n = 40 ' the answer, nearly";
    compiled(InMain(line));
    HMOXMODULE module = 0;
    ASSERT_EQ(MOXLOAD(instance(), kModuleFile, &module), 0);
    ASSERT_EQ(MOXDUMPMODULE(instance(), kModuleFile), 0);
    EXPECT_THAT(folder.read("script.KXM"), testing::AllOf(HasSubstr(line), HasSubstr("PUSHI2 (10) 40\r\n")));
    EXPECT_EQ(MOXUNLOAD(instance(), module), -1016);

    // This module has the name that its source would have.
    folder.write("alone.kxs", folder.read(kModuleFile));
    ASSERT_EQ(MOXDUMPMODULE(instance(), "alone"), 0);
    EXPECT_THAT(folder.read("alone.KXM"), testing::AllOf(HasSubstr("LEAVE (152)"), Not(HasSubstr("\xED\xFE"))));

    EXPECT_EQ(MOXDUMPMODULE(instance(), "missing"), 53);
    // A dump that fails must not leave an empty listing behind.
    EXPECT_FALSE(folder.has("missing.KXM"));
    EXPECT_EQ(MOXDUMPMODULE(instance(), "absent/script.mxe"), -1);
    EXPECT_EQ(MOXDUMPMODULE(instance(), nullptr), 4);
}

}  // namespace
}  // namespace kx::test
