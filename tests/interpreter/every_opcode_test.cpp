// Runs the whole instruction set from hand-written p-code, and checks at the end that no opcode was passed over.
//
// A case is the body of a function, which leaves its result on the stack as a Long. Instructions are separated by
// semicolons, "name:" is a label, and a case with a '?' is run twice: with B in its place, and with W.
#include <kx/invoke.h>

#include <bitset>
#include <map>
#include <sstream>

#include "engine/core/heap/heap.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/symbols/builtin_ids.h"
#include "tests/interpreter/running_fixture.h"
#include "tests/support/module_assembler.h"

namespace kx::test {
namespace {

using std::string;

// Each OPCODE line of opcodes.def becomes a pair of its name as text and its enumerator.
// assemble() looks mnemonics up here and DoesItsWork walks the same map at the end, so an opcode
// added to that list fails the test until a script here contains it, unless it lies in the range
// excused there.
const std::map<string, Op> kOpcodes = {
#define OPCODE(name, ...) {#name, Op::name},
#include "engine/core/modules/opcodes.def"
};

string Replaced(string text, std::string_view mark, std::string_view with) {
    // The search goes on behind the inserted text, so a replacement that contains the mark is not
    // replaced again. With "#" and "4", "PUSH_LOC#_? 8" becomes "PUSH_LOC4_? 8", and its '?' is
    // left for check() to fill in.
    for (size_t at = text.find(mark); at != string::npos; at = text.find(mark, at + with.size())) {
        text.replace(at, mark.size(), with);
    }
    return text;
}

// The host: a tally, and a class whose objects are numbered from 1 in each case.

struct Thing {
    // An object starts with the address of its method table, and `number` in the cases calls the
    // one entry that NewThing puts there.
    const MOXPROC* methods;
    int32_t number;
};

// Shared by the host routines below. check() sets it to 0 before a case runs, so an expected value
// counts from 0.
int32_t tally;
// A deque leaves its elements where they are when one is added at the end. Scripts hold plain
// pointers to them, which a vector would invalidate as it grew.
std::deque<Thing> things;

// The number is worked out before the element is added, so the first object after things.clear()
// has number 1 and the next has 2. Cases tell by the number which object they got, and whether one
// more was made than they wanted.
Thing* NewThing(MOX_HCONTEXT = nullptr) {
    static const MOXPROC kMethods[] = {reinterpret_cast<MOXPROC>(+[](Thing* self) { return self->number; })};
    return &things.emplace_back(Thing{kMethods, static_cast<int32_t>(things.size() + 1)});
}

/// Every member gives the tally, to which each call adds 1 and whatever it stores.
int16_t DynamicInvoke(Thing*, uint16_t, const char*, int16_t, MOX_TAGVARIANT* arguments, int16_t, const char* const*,
                      uint16_t kinds, MOX_TAGVARIANT* result, int16_t, MOX_HCONTEXT) {
    // A stored value is read just for the two kinds that store, since a plain get or call need not
    // bring an argument. Storing 5 adds 6, and reading adds 1.
    tally += (kinds & (MOX_INVOKE_PUT | MOX_INVOKE_PUTREF)) != 0 ? arguments[0].value.longInteger + 1 : 1;
    if (result != nullptr) {
        // Tag 3 goes with longInteger, as in the Long variants that Push builds.
        result->type = 3;
        result->value.longInteger = tally;
    }
    return MOX_INVOKE_DONE;
}

/// Treats an argument as its own. The tally counts the blocks that this frees.
void Spoil(StringDescr* text, int16_t sets) {
    const size_t before = LiveBlockCount();
    sets != 0 ? MOXSETSTRINGDESCR(RunningTest::Thread(), text, "9", 1) : MOXFREEDESCR(text);
    // The comparison adds 1 when fewer blocks are live than before and 0 otherwise, so the tally
    // stays at 0 if the text was not the routine's to free.
    tally += LiveBlockCount() < before;
}

MOXPROC FindRoutine(HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
    // The name is made a string so that its characters are compared and not two addresses.
    if (entry == string{"spoil"}) return reinterpret_cast<MOXPROC>(Spoil);
    if (entry == string{"tally"}) return reinterpret_cast<MOXPROC>(+[] { return tally; });
    if (entry == string{"add"}) return reinterpret_cast<MOXPROC>(+[](int32_t amount) { tally += amount; });
    // Any other entry, here "destroy", gets this routine. It adds the action code and the value
    // found at the address, which is how calls() sees both at once: 0x404 + 5.
    return reinterpret_cast<MOXPROC>(+[](int16_t action, int32_t* value, int32_t) { tally += action + *value; });
}

class EveryOpcode : public RunningTest {
protected:
    EveryOpcode() {
        // The loader gives 1 as the handle of any library and the last function has nothing to
        // undo, so no real library is involved and FindRoutine alone settles what an import calls.
        MOXSETDLLFUNCS(
            instance(), [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; }, FindRoutine,
            [](HMOXLIBRARY, MOX_HCONTEXT) {});
        registerClass("Thing");
        registerClass("Other");
        describeTables();
        // Comes after describeTables(), because plain.kxs takes its Global 0 from module_'s table
        // of globals.
        writeOtherScripts();
    }

    void expect(int32_t value, const string& code) { check(0, value, code); }
    // The result is compared as well: a case that fails must not have reached the store at the end
    // of F, so the value is still 0.
    void expectError(MOXSTATUS error, const string& code) { check(error, 0, code); }

    void constants();
    void loadsAndStores();
    void arithmetic();
    void comparisons();
    void conversions();
    void strings();
    void jumpsAndLoops();
    void errorHandling();
    void calls();
    void arraysAndRecords();
    void objects();

    // Filled by write() from the assembled procedures, so it also has what the assembler itself
    // put into them, such as the instruction that enters a procedure.
    std::bitset<kOpcodeCount> covered;

private:
    void registerClass(const char* name) {
        const auto special = [](const char* member, auto* routine) {
            return HostMethodEntry{.name = member,
                                   .convention = MOX_CONVENTION_SPECIAL,
                                   .invokeKind = MOX_INVOKE_METHOD,
                                   .resultType = MOX_TYPE_NO_VALUE,
                                   .routineKind = MOX_ROUTINE_ADDRESS,
                                   .routine = reinterpret_cast<MOXPROC>(routine)};
        };
        // _cvtype gives a new object and not the one it is asked to convert. That makes a
        // conversion visible: CVT_OBJ2OBJ in objects() ends with number 2, where an object passed
        // through would still have 1.
        const HostMethodEntry members[] = {special("_new", NewThing), special("_dynamicInvoke", DynamicInvoke),
                                           special(
                                               "_cvtype", +[] { return NewThing(); })};
        MOXSTATUS status = 0;
        MOXREGISTERCLASS(instance(), name, 0, 0, 0, nullptr, std::size(members), members, nullptr, nullptr,
                         MOX_CLASS_NEW | MOX_CLASS_LATE_BOUND, nullptr, &status);
        EXPECT_EQ(status, 0);
    }

    /// Module data and Global 0 are 32 plain bytes; each has a String too. Classes 1 and 2 are Thing and Other.
    void describeTables() {
        using Kind = TypeDescriptor::Kind;
        // The cases address these tables by position, as NEW 1 or CALLX_W 0 do, so a new entry
        // belongs at the end of its table. One put in front would change what existing operands
        // refer to.
        ModuleContents& tables = module_.contents;
        tables.storageSize = 32 + kDescriptorSlotSize;
        tables.descriptorCount = 1;
        module_.variable("text", TypeCode::String, 0, storage_flag::kText);
        tables.globals = {{{{TypeCode::FixedString, 32}}, 0, 32, "bytes"},
                          {{TypeCode::String, 0, storage_flag::kText}, 0, 8, "text"}};
        tables.types = {{.kind = Kind::Array, .size = 4, .elementType = TypeCode::Long},
                        {.size = 8,
                         .name = "Named",
                         .members = {storage_flag::kText, {{TypeCode::String, 0, storage_flag::kText}}, {"name"}}}};
        tables.classReferences = {{"Thing", 1}, {"Other", 2}};
        tables.externalScripts = {"plain", "methods"};
        tables.externalProcedures = {{"Eleven", 0, 0}, {"Self", 0, 1}};
        tables.libraries = {"host"};
        tables.imports = {{0, 0, "tally", "a"}, {0, 0, "add", "b"}, {0, 0, "destroy", "c"}, {0, 0, "spoil", "d"}};
        // The index of a target is a position among the imports: target 1 is "add" and target 3 is
        // "spoil". Target 2 is the method of a Thing, and the import at position 2, "destroy", is
        // used by OP_TRASH_ADT instead.
        tables.callTargets = {{.result = MOX_TYPE_LONG, .index = 0},
                              {.result = MOX_TYPE_NO_VALUE, .index = 1},
                              {.result = MOX_TYPE_LONG, .flags = static_cast<uint8_t>(CallTargetEntry::Kind::Method)},
                              {.result = MOX_TYPE_NO_VALUE, .index = 3}};

        const double three = 3;
        // Words that stand for an operand. The constants are added to module_ once, here, and the
        // positions found then hold for every case, since each starts from a copy of module_. The
        // length is given for "member" because its bytes include a zero, at which a plain C string
        // would end.
        names_ = {{"three", module_.constant(&three, sizeof three)},
                  {"tally", 0},
                  {"spoil", module_.callDescription(3, 8, {MOX_ARG_STRING, 2})},
                  {"member", module_.string({"\2m\0", 3})},
                  {"add", module_.callDescription(1, 4, {4})},
                  {"number", module_.callDescription(2, 4, {MOX_ARG_OBJECT})},
                  {"sqr", static_cast<int>(BuiltinId::Sqr)},
                  {"next", kOnErrorResumeNext}};
        for (const char* text : {"7", "a", "B", "b", "A*", "1/6/1900"}) {
            // The key keeps its quotation marks, so "a" in quotes is a constant while a bare a is
            // a label. A text with a space or a semicolon would be torn apart by assemble().
            names_['"' + string{text} + '"'] = module_.string(text);
        }
    }

    void writeOtherScripts() {
        ModuleAssembler plain;
        plain.contents.globals = {module_.contents.globals[0]};
        // A function without parameters has its Long result at -52, here as in F.
        assemble(plain.procedure("Eleven", TypeCode::Long), "PUSHI_11; STORE_LOC4 -52");
        // Leaves 12 in Global 0, which the case with RUN_IMPLICIT reads back from its own module.
        assemble(plain.procedure("Main"), "PUSHI_12; PUSHA_GLOBAL_W 0; STORE4");
        write("plain.kxs", plain.assemble());

        ModuleAssembler methods;
        methods.contents.classReferences = {{"Thing", 1}};
        methods.contents.fileClassNumber = 1;
        assemble(methods.procedure("Self", TypeCode::Long), "ME; STORE_LOC4 -52");
        write("methods.kxs", methods.assemble());
    }

    void write(const char* file, const ModuleContents& contents) {
        for (const ProcTableEntry& procedure : contents.procedures) {
            // Marks what stands in a script, whether or not control gets there when it runs.
            for (const Instruction& each : Instructions(procedure.code)) covered[static_cast<size_t>(each.op)] = true;
        }
        folder.write(file, ModuleAssembler::Encoded(contents));
    }

    AssembledOperand operandFor(const string& word) const {
        // Known names come first, so "three" or "next" becomes its number. Any other word that
        // begins with a letter is taken for a label.
        if (names_.contains(word)) return names_.at(word);
        if (std::isalpha(word.front())) return word.c_str();
        // Base 0 lets a number be written as 0x500038281. A point makes it a Double of 8 bytes,
        // and a final f a Single of 4, as the operand of PUSHI4 has to be.
        if (word.find('.') == string::npos) return std::stoll(word, nullptr, 0);
        return word.back() == 'f' ? AssembledOperand{std::stof(word)} : AssembledOperand{std::stod(word)};
    }

    void assemble(ProcedureAssembler& procedure, const string& code) const {
        std::istringstream lines{code};
        for (string line; std::getline(lines, line, ';');) {
            std::istringstream words{line};
            // Labels are taken off the front until a word without a colon turns up, which is the
            // mnemonic. If there is none, as in "b:" at the end of a case or between the two
            // semicolons that follow a Push, the stream has failed and the part is skipped.
            string word;
            while (words >> word && word.back() == ':') procedure.label(word.substr(0, word.size() - 1));
            if (!words) continue;
            // A misspelt mnemonic throws here instead of being left out of the script.
            const Op op = kOpcodes.at(word);
            std::vector<AssembledOperand> operands;
            while (words >> word) operands.push_back(operandFor(word));
            procedure.emit(op, operands);
        }
    }

    /// The frame has plain bytes up to 64, Variants at 64, 80 and 96, and as descriptors two Strings and an array.
    ModuleContents moduleFor(const string& code) const {
        // A copy, so that the procedures and labels of one case do not pile up in the next.
        ModuleAssembler whole = module_;
        ProcedureAssembler& function = whole.procedure("F", TypeCode::Long);
        for (uint16_t offset : {64, 80, 96}) function.local("v", TypeCode::Variant, offset, storage_flag::kText);
        for (uint16_t offset : {0, 8}) function.local("s", TypeCode::String, offset, storage_flag::kText);
        function.local("a", TypeHandle{TypeCode::Long}.with(TypeHandle::kArray), 16, storage_flag::kArray);
        // The case becomes statement 1, and what it leaves on the stack is stored as the result of
        // F.
        assemble(function, "STATEMENT_W 1; " + code + "; STORE_LOC4 -52");

        // Procedure 1 doubles its argument, and has the short form of ENTER.
        ProcedureAssembler& twice = whole.procedure("Twice", TypeCode::Long, {TypeCode::Long});
        // The parameter takes -52 in this procedure, which moves the result to -56.
        twice.frame.enter = Op::ENTER_B;
        assemble(twice, "PUSH_PARAM4_B -52; DUPA; ADD_L; STORE_LOC4 -56");
        return whole.assemble();
    }

    void check(MOXSTATUS error, int32_t value, const string& code) {
        if (code.find('?') != string::npos) {
            // One form is put in place of all the marks of a case at once, so a case with several
            // runs twice and not once for each combination.
            for (const char* form : {"B", "W"}) check(error, value, Replaced(code, "?", form));
            return;
        }
        SCOPED_TRACE(code);
        write("case.mxe", moduleFor(code));

        // Both are reset before the run, which is what lets cases expect numbers and tallies from
        // 1.
        tally = 0;
        things.clear();
        int32_t result = 0;
        const HMOXMODULE module = load("case.mxe");
        MOXSTATUS status = call(module, "F", {&result});
        // An error that no handler took is reported as MOX_UNTRAPPED, with its number kept by the
        // thread. Fetching it lets a case expect 6 or 91 directly, while other statuses, such as
        // MOX_SUSPENDED, are compared as they come.
        if (ErrorInfo info{}; status == MOX_UNTRAPPED && MOXGETERRORINFO(thread(), &info, sizeof info) == 0) {
            status = info.code;
        }
        EXPECT_EQ(status, error);
        EXPECT_EQ(result, value);
        // A case may end suspended, so the thread is halted before its module is unloaded. The
        // globals go too, or the next case, which is written to the same file, could find bytes
        // that this one left in Global 0.
        MOXTHREADHALT(thread());
        MOXUNLOAD(instance(), module);
        MOXFREEALLGLOBALS(instance());
    }

    ModuleAssembler module_;
    std::map<string, int> names_;
};

/// Code that pushes a whole number as the type that a mnemonic calls `type`.
string Push(const string& type, int number) {
    const string digits = std::to_string(number);
    if (type == "I" || type == "L") return "PUSHI4 " + digits + "; ";
    if (type == "F") return "PUSHI4 " + digits + ".0f; ";
    // A Currency is a whole number of ten-thousandths, so 13 is pushed as 130000.
    if (type == "C") return "PUSHI8 " + digits + "0000; ";
    // A Long variant is pushed as its value and then its tag. What is neither of these types, D or
    // DT, is pushed as a Double below.
    if (type == "V") return "PUSHI4 " + digits + "; PUSHI_3; ";
    return "PUSHI8 " + digits + ".0; ";
}

string ToLong(const string& type) {
    // Begins with the separator, because it follows an instruction, whereas Push ends with one.
    return type == "L" ? "" : "; CVT_" + type + "_L";
}

void EveryOpcode::constants() {
    for (int number = 0; number <= kLargestSmallInteger; ++number) expect(number, "PUSHI_" + std::to_string(number));
    // PUSHI1N takes the same byte as negative: 200 - 256 is -56, and 200 - 56 - 300 makes -156.
    expect(200 - 256 + 200 - 300, "PUSHI1 200; PUSHI1N 200; ADD_L; PUSHI2 -300; ADD_L; PUSHZ4; ADD_L");
    expect(3, "PUSH_CON8_? three; PUSHZ8; ADD_D; CVT_D_L");
    expect(3, "PUSHA_CON_? three; DEREF8; CVT_D_L");
    // SUB_L works on the two halves of the Null, its value 0 and its tag 1. That gives -1, and
    // MINUS_L turns it into 1.
    expect(1, "PUSHZ_V; NULL_V; SUB_L; MINUS_L");
    expect(9, "PUSHI_3; DUP2; MUL_I; PUSHZ8; POP8; PUSHZ4; POP4; PUSHZ4; POP; PUSHZ_V; POP_V; CVT_I_L");
    expect(8, "PUSHI_8; NOP; LOCK_GLOBALVAR; LOCK_MODULEVAR; LOCK_PARAM 0; LOCK_TWO_B 1 2; MAKE_LOCKLIST 1; UNLOCK");
}

void EveryOpcode::loadsAndStores() {
    // Each load finds a Long variant's 16 bytes, or these 8, at an address that another opcode gave.
    const string pattern = "PUSHI8 0x500038281; ";
    // The low bytes of the pattern. One byte is 0x81, two are 0x8281, which as an Integer is
    // -0x7D7F, and four are 0x38281. All eight fill two places on the stack, so SUB_L subtracts
    // the upper half, 5, from the lower.
    const std::tuple<string, string, int32_t> widths[] = {
        {"1", "", 0x81}, {"2", "; CVT_I_L", -0x7D7F}, {"4", "", 0x38281}, {"8", "; SUB_L", 0x38281 - 5}};
    // An address to store to, the load that must find the value there, and how that load spells
    // its Variant form, as PUSH_LOC_V_W and PUSH_PARAMV_W differ. The last pair reaches byte 8 of
    // the module data in two ways, as 2 + 6 and as 12 - 4.
    const std::tuple<string, string, string> places[] = {
        {"PUSHA_LOC_? 8", "PUSH_LOC#_? 8", "_V"},
        {"PUSHA_MD_? 8", "PUSH_MD#_? 8", "_V"},
        {"PUSHA_GLOBAL_? 0", "PUSH_GLOBAL#_? 0", "_V"},
        {"PUSHA_GLOBAL_MEM_? 0 8", "PUSH_GLOBAL#_MEM_? 0 8", "V"},
        {"PUSHA_MD_W 8; STORE_LOC4 4; PUSH_ADDR_? 4", "PUSH_PARAM#_? 4", "V"},
        {"PUSHA_MD_W 2; STORE_LOC4 4; PUSH_ADDR_MEM_? 4 6", "PUSHA_MD_W 12; ADDL_CONST_? -4; DEREF#", "_V"},
    };
    for (const auto& [address, load, variant] : places) {
        for (const auto& [width, finish, value] : widths) {
            expect(value, pattern + address + "; STORE8; " + Replaced(load, "#", width) + finish);
        }
        expect(6, Push("V", 6) + address + "; STORE_V; " + Replaced(load, "#", variant) + "; CVT_V_L");
    }

    // Each store covers just its own bytes of a slot that had all bits set.
    const string ones = "PUSHI4 -1; STORE_LOC4 0; PUSHZ4; ";
    // What is left of -1 once its low bytes are zero: 0xFFFFFF00, 0xFFFF0000 and 0. A store that
    // wrote too much would give 0 too early.
    for (const auto& [width, rest] : {std::pair{"1", -0x100}, {"2", -0x10000}, {"4", 0}}) {
        expect(rest, ones + "PUSHA_LOC_W 0; STORE" + width + "; PUSH_LOC4_W 0");
        expect(rest, ones + "GENREF" + width + "_? 0; DEREF4");
    }
    expect(-0x10000, ones + "STORE_LOC2 0; PUSH_LOC4_W 0");
    // The zero becomes 5, whose two low bytes go into the slot while the value stays on the stack.
    // The slot then holds -0x10000 + 5, and adding the 5 that stayed gives -0x10000 + 10.
    expect(-0x10000 + 10, ones + "ADDL_CONST_B 5; OP_NOPOP_2_? 0; PUSH_LOC4_W 0; ADD_L");
    expect(25, "PUSHI_5; OP_NOPOP_4_? 0; PUSH_LOC4_W 0; MUL_L");
    expect(25, "PUSHI8 5.0; OP_NOPOP_8_? 0; GENREF8_? 8; DEREF8; PUSH_LOC8_W 0; MUL_D; CVT_D_L");
    // The 4 is copied to slot 4 before CLEARA empties slot 0. The sum is therefore 0 + 4, and
    // would be 8 if CLEARA did nothing.
    expect(4, "PUSHI_4; GENREF4_W 0; PUSH_DEREFED; STORE_LOC4 4; CLEARA; DEREF4; PUSH_LOC4_W 4; ADD_L");
    expect(6, Push("V", 6) + "GENREF_V_? 64; CVT_BYREF_V 12; CVT_V_L");
    expect(0, Push("V", 6) + "GENREF_V_W 64; CLEARV; DEREF_V");
    expect(3, Push("V", 6) + "DEREF_BYVAL_V; POP8; POP4; CVT_I_L");
}

void EveryOpcode::arithmetic() {
    // 13 and 5 in each type. DIV is listed twice because whole numbers give 2, while 2.6 is
    // rounded to 3 on its way to a Long. ADD has no V here, as ADD_V wants a temporary for an
    // operand and has a case of its own below.
    const std::tuple<string, int32_t, std::vector<string>> operators[] = {
        {"ADD", 18, {"I", "L", "F", "D", "C"}},
        {"SUB", 8, {"I", "L", "F", "D", "C", "V"}},
        {"MUL", 65, {"I", "L", "F", "D", "C", "V"}},
        {"DIV", 2, {"I", "L"}},
        {"DIV", 3, {"F", "D", "V"}},
        {"IDIV", 2, {"V"}},
        {"MOD", 3, {"I", "L", "V"}},
        {"POW", 371293, {"D", "V"}},
        {"AND", 5, {"I", "L", "V"}},
        {"OR", 13, {"I", "L", "V"}},
        {"XOR", 8, {"I", "L", "V"}},
        {"EQV", -9, {"I", "L", "V"}},
        {"IMP", -9, {"I", "L", "V"}},
    };
    for (const auto& [name, value, types] : operators) {
        for (const string& type : types) {
            expect(value, Push(type, 13) + Push(type, 5) + name + "_" + type + ToLong(type));
        }
    }
    for (const string type : {"I", "L", "V"}) {
        // 13 and 5 give -9 for both EQV and IMP. With 12 and 10 they part: IMP gives -5, EQV would
        // give -7, and IMP with its sides exchanged -3.
        expect(~12 | 10, Push(type, 12) + Push(type, 10) + "IMP_" + type + ToLong(type));
        expect(-14, Push(type, 13) + "NOT_" + type + ToLong(type));
    }
    for (const string type : {"I", "L", "F", "D", "C"}) expect(-13, Push(type, 13) + "MINUS_" + type + ToLong(type));
    expect(-13, Push("V", 13) + "NEG_V; CVT_V_L");
    expect(135, Push("V", 13) + Push("V", 5) + "CAT_V 64; CVT_V_L");
    // The first sum is on the stack by the time that its temporary is used again.
    expect(21, Push("V", 1) + Push("V", 2) + "ADD_V 64; " + Push("V", 3) + Push("V", 4) + "ADD_V 64; MUL_V; CVT_V_L");
    expectError(6, "PUSHI2 32767; INC_I");
    // The lowest number has no positive counterpart in its type, so dividing it by -1 or negating
    // it overflows. The remainder of the same division is 0 and must come out without an error.
    for (const auto& [type, lowest] : {std::pair<string, string>{"I", "-32768"}, {"L", "-2147483648"}}) {
        expectError(6, "PUSHI4 " + lowest + "; PUSHI4 -1; DIV_" + type);
        expectError(6, "PUSHI4 " + lowest + "; MINUS_" + type);
        expect(0, "PUSHI4 " + lowest + "; PUSHI4 -1; MOD_" + type + ToLong(type));
    }
}

void EveryOpcode::comparisons() {
    // Whether each holds when the left side is less, equal and greater.
    const std::pair<string, std::array<bool, 3>> relations[] = {{"LT", {1, 0, 0}}, {"LE", {1, 1, 0}},
                                                                {"EQ", {0, 1, 0}}, {"NE", {1, 0, 1}},
                                                                {"GE", {0, 1, 1}}, {"GT", {0, 0, 1}}};
    const std::array<string, 3> lefts = {"\"a\"", "\"B\"", "\"b\""};
    for (const auto& [name, holds] : relations) {
        for (size_t order = 0; order < holds.size(); ++order) {
            // As a value, and as the condition of both jumps, which become one step with it.
            const auto compare = [&, truth = holds](const string& test, size_t outcome) {
                expect(truth[outcome] ? -1 : 0, test + "; CVT_I_L");
                // The two jumps add up differently for each outcome. If the test holds, the first
                // skips its INC_I and the second falls into two, which makes 2. If not, the first
                // adds 1 and the second skips both.
                expect(truth[outcome] ? 2 : 1, "PUSHI_0; " + test + "; JUMPIF_TRUE_W a; INC_I; a: " + test +
                                                   "; JUMPIF_FALSE_W b; INC_I; INC_I; b: CVT_I_L");
            };
            for (const string type : {"I", "L", "F", "D", "C", "V"}) {
                const string test = Push(type, static_cast<int>(order) - 1) + Push(type, 0) + name + "_" + type;
                // Comparing Variants gives a Variant, which has to become an Integer before a jump
                // can test it.
                compare(type == "V" ? test + "; OP_CVT_V_I_FORIF" : test, order);
            }
            // Against "B": as text "a" is before and "b" the same; as bytes both come after.
            const string texts = "CONST_STRING_W 0 " + lefts[order] + "; CONST_STRING_W 8 \"B\"; " + name;
            compare(texts + "_STR", order == 0 ? 0 : 1);
            compare(texts + "_STR_BIN", order == 1 ? 1 : 2);
        }
    }
    const string operands = "CONST_STRING_W 0 \"a\"; CVT_STR_V 64; CONST_STRING_W 8 \"A*\"; CVT_STR_V 80; ";
    expect(-1, operands + "LIKE_V; CVT_V_L");
    expect(0, operands + "LIKE_V_BIN; CVT_V_L");
}

void EveryOpcode::conversions() {
    const std::vector<string> types = {"I", "L", "F", "D", "C", "DT", "STR", "V"};
    const auto convert = [](const string& from, const string& to) {
        if (from == to) return string{};
        // A text made by a conversion needs a descriptor of the frame, here 0, and a Variant made
        // from a text needs a temporary, here the one at 64.
        return "CVT_" + from + "_" + to + (to == "STR" ? " 0; " : from == "STR" && to == "V" ? " 64; " : "; ");
    };
    for (const string& from : types) {
        for (const string& to : types) {
            // Day 7 is the only value here whose text is not "7".
            const string text = to == "DT" ? "CONST_STRING_W 0 \"1/6/1900\"; " : "CONST_STRING_W 0 \"7\"; ";
            // The text of a date is "1/6/1900" and not a number, so it goes back by way of a date.
            const string back = from == "DT" && to == "STR" ? "CVT_STR_DT; CVT_DT_L" : convert(to, "L") + "NOP";
            // A constant is converted by the translator, and what has crossed a label by a step.
            for (const char* label : {"", "JUMP_B x; x: "}) {
                expect(7, (from == "STR" ? text : Push(from, 7)) + label + convert(from, to) + back);
            }
        }
    }
    // A Null counts as false where a condition is wanted, but converting it to an Integer is error
    // 94.
    expect(0, "NULL_V; OP_CVT_V_I_FORIF; CVT_I_L");
    expectError(94, "NULL_V; CVT_V_I");
    // Rounds to 32768, one more than an Integer holds.
    expectError(6, "PUSHI8 32767.5; CVT_D_I");
}

void EveryOpcode::strings() {
    for (const string variable : {"PUSHA_LOC_DESCR_? 8", "PUSHA_MD_DESCR_? 0", "PUSHA_GLOBAL_DESCR_? 1"}) {
        expect(77,
               "CONST_STRING_? 0 \"7\"; " + variable + "; STORE_DESCR; " + variable + "; DUPA; STRCAT_? 0; CVT_STR_L");
    }
    expect('a', "CONST_STRING_W 0 \"a\"; GENREF_DESCR_? 8; DEREF_DESCR; DEREF1");
    // A freed String has no text block, so the address read from its descriptor is 0.
    expect(0, "CONST_STRING_W 0 \"a\"; GENREF_DESCR_W 8; FREE_DESCR; DEREF_DESCR");
    // An empty text stored in a fixed string of 3 is filled up with spaces. Read as a Long, its
    // copy is three bytes of 0x20 and the zero that ends it.
    expect(0x202020,
           "NULL_STRING; PUSHA_LOC_W 8; STORE_FIXED_? 3; PUSHA_LOC_W 8; GET_FIXED_? 3 0; DEREF_DESCR; DEREF4");
}

void EveryOpcode::jumpsAndLoops() {
    expect(2, "PUSHI_1; PUSHI_1; JUMPIF_FALSE_? a; INC_I; PUSHI_1; JUMPIF_TRUE_? a; INC_I; a: JUMP_? b; INC_I; b:");
    // Selectors 0 and 3 name no label, so control falls through all three increments. 1 goes to a,
    // which leaves two, and 2 goes to b, which leaves one.
    for (const auto& [index, value] : {std::pair{0, 3}, {1, 2}, {2, 1}, {3, 3}}) {
        expect(value, "PUSHI_0; " + Push("I", index) + "ON_GOTO a b; INC_I; a: INC_I; b: INC_I; CVT_I_L");
    }
    // From 9 down to 2 in steps of 3. The counter, the limit and the step are where the Variants are, or below. The
    // statement first clears the slot of the counter's address, and the body is a statement of its own.
    for (const string type : {"I", "L", "F", "D", "C", "V"}) {
        const string counter = type == "V" ? "64" : "16";
        const string slots = type == "V" ? " 80 96" : " 24 32";
        for (const char* label : {"", "JUMP_B x; x: "}) {
            // The counter takes the values 9, 6 and 3, and each round adds 1 to slot 4. The label
            // between the first value and the limit keeps the three from being seen as constants
            // that stand together.
            expect(3, "PUSHA_LOC_W 0; CLEARA; PUSHA_LOC_W " + counter + "; " + Push(type, 9) + label + Push(type, 2) +
                          Push(type, -3) + "FOR_ENTER_" + type + slots +
                          " 0 end; body: STATEMENT_W 1; PUSH_LOC2_W 4; INC_I; STORE_LOC2 4; FOR_NEXT_" + type + " 0" +
                          slots + " 0 body; end: PUSH_LOC4_W 4");
        }
        // Without FOR_ENTER the slot for the counter's address is still zero, and FOR_NEXT must go
        // on behind the loop instead of following it.
        expect(1, "body: STATEMENT_W 1; FOR_NEXT_" + type + " 0" + slots + " 0 body; PUSHI_1");
    }
}

void EveryOpcode::errorHandling() {
    // The statement fails until the handler has made slot 0 non-zero; slot 4 says whether it got to its end.
    const auto handledBy = [](const string& resumption) {
        return "ON_ERROR handler; STATEMENT_B 2; PUSHI_8; PUSH_LOC4_W 0; DIV_L; STORE_LOC4 4; BREAKPT_? 3; JUMP_B end; "
               "handler: STATEMENT_B 4; PUSHI_2; STORE_LOC4 0; " +
               resumption + "; PUSHI_9; STORE_LOC4 4; end: STATEMENT_B 5; PUSH_LOC4_W 4";
    };
    expect(4, handledBy("RESUME -1"));
    expect(0, handledBy("RESUME_NEXT"));
    expect(0, handledBy("RESUME end"));
    expect(9, handledBy("CLEAR_ERROR"));
    expect(1, "ON_ERROR next; STATEMENT_B 2; PUSHI_9; ERROR; STATEMENT_B 3; PUSHI_1; DUPA; ASSERT");
    expectError(5, "PUSHI_0; ERROR");
    expectError(20, "RESUME_NEXT");
    expectError(-1004, "HALT");
    expectError(MOX_SUSPENDED, "PUSHI_0; STOP");
}

void EveryOpcode::calls() {
    // The zero pushed first is the place for the result. Twice takes its argument by reference, so
    // 21 is put in slot 0 and its address is passed.
    expect(42, "PUSHZ4; PUSHI_21; GENREF4_W 0; CALL_? 1");
    expect(11, "PUSHZ4; CALLX_? 0");
    // Two results are reserved, the outer for `number` and the inner for Self, which gives back
    // the object it was called on.
    expect(1, "PUSHZ4; PUSHZ4; NEW 1; CALLXM_? 1 1; OP_CALL number");
    expect(12, "NULL_STRING; RUN_IMPLICIT 0; RESTORE_CMD; PUSH_GLOBAL4_W 0");
    expect(7, "PUSHZ8; PUSHI8 49.0; PUSH_CONTEXT; BUILTIN_? sqr; CVT_D_L");
    expect(7, "PUSHZ8; PUSHI8 49.0; PUSH_CONTEXT; JUMP_B x; x: BUILTIN_W sqr; CVT_D_L");
    expect(9, "PUSHI_4; OP_CALL add; PUSHI_5; CALL_FS add; PUSHZ4; OP_CALL_NOARGS tally");
    expect(4, "PUSHI_4; OP_CALL add; PUSHZ4; CALL_NOARGS_FS tally");
    const string trash = "PUSHI_5; GENREF4_W 0; OP_TRASH_ADT_? 2; POP4; ";
    // The value is destroyed when the next statement begins and not at once, so the tally is still
    // 0 here and 0x404 + 5 after STATEMENT_B in the next case.
    expect(0, trash + "PUSHZ4; OP_CALL_NOARGS tally");
    expect(0x404 + 5, trash + "STATEMENT_B 2; PUSHZ4; OP_CALL_NOARGS tally");
}

void EveryOpcode::arraysAndRecords() {
    const string array = "PUSHA_LOC_DESCR_W 16; ";
    // Dimensions the array from 2 to 5 and stores 8 in element 4, which `element` reads back.
    const string filled =
        "PUSHI_2; PUSHI_5; " + array + "REDIM 1; PUSHI_8; PUSHI_4; " + array + "ARRAY_INDEX; STORE4; ";
    const string element = "PUSHI_4; " + array + "DYNARRAY_INDEX 1; DEREF4";
    expect(8, filled + "PUSHI_2; PUSHI_31; " + array + "REDIM_PRESERVE 1; " + element);
    expectError(9, filled + array + "ERASE; " + element);
    for (const string index : {"ARRAY_INDEX_SAVE_? 0; ", "DYNARRAY_INDEX_SAVE_? 1 0; "}) {
        // The saving forms put the index in slot 0. The element's 8 plus 1 is then copied back
        // through that slot, without the index being worked out again, and element 4 must read 9.
        expect(9, filled + "PUSHI_4; " + array + index + "DEREF4; ADDL_CONST_B 1; PUSHI_0; PUSH_LOC2_W 0; " + array +
                      "OP_COPYBK_? 1 4 0 0; " + element);
    }
    expect(6, "PUSHI_6; GENREF4_W 0; PUSHA_MD_W 4; COPY_REC_W 4; PUSH_MD4_W 4");
    // The source is freed before the copy is read, so 7 comes out only if the copy has a text of
    // its own.
    expect(7,
           "CONST_STRING_W 0 \"7\"; GENREF_DESCR_W 0; PUSHA_LOC_DESCR_W 8; COPY_RECSTR_W 1; "
           "PUSHA_LOC_DESCR_W 0; FREE_DESCR; POP4; PUSHA_LOC_DESCR_W 8; CVT_STR_L");
}

void EveryOpcode::objects() {
    // An As New variable is made by giving a temporary that class word, and copying it.
    const std::pair<string, string> places[] = {
        {"PUSHA_LOC_W 8", "PUSH4_#_LOC_? 8"},
        {"PUSHA_MD_W 8", "PUSH4_#_MD_? 8"},
        {"PUSHA_GLOBAL_W 0", "PUSH4_#_GLOBAL_? 0"},
        {"PUSHA_MD_W 8; OP_NOPOP_4_W 16", "PUSH4_#_PARAM_? 16"},
        {"PUSHA_MD_W 8", "PUSHA_MD_W 8; PUSH4_#_DEREF"},
    };
    for (const auto& [address, read] : places) {
        const string orNothing = Replaced(read, "#", "NEW");
        // Two of the NONULL forms are spelt differently from their NEW counterparts. Their names
        // are changed while the '#' is still in them, since the patterns contain it.
        const string required =
            Replaced(Replaced(Replaced(read, "4_#_PARAM", "_#_PARAM"), "PUSH4_#_DEREF", "DEREF_#"), "#", "NONULL");
        for (const string& each : {orNothing, required}) {
            // Reads the variable twice. The first read makes the object and must keep it in the
            // variable, for if the second made another, its number would be 2.
            expect(1, "PUSHA_NEW_TEMP_O_W 1 0; " + address + "; COPY_REC_W 6; " + each + "; POP4; PUSHZ4; " + each +
                          "; OP_CALL number");
        }
        // Nothing was copied into these variables, so they have no class to make an object of. One
        // read gives 0, and the other raises error 91.
        expect(0, address + "; POP4; " + orNothing);
        expectError(91, address + "; POP4; " + required);
    }

    expect(2,
           "NEW 1; DECME_W 1; POP4; PUSHZ4; NEW 1; PUSHA_MD_W 0; STORE_OBJ_? 1; PUSHA_MD_W 0; CHK_OBJ_BYREF 1; "
           "DEREF_NONULL; OP_CALL number");
    expect(1, "PUSHZ4; NEW 1; OP_NOPOP_O_? 0; OP_GENREF_TEMP_O_? 8; DEREF_NONULL; OP_CALL number");
    expectError(91, "PUSHA_NEW_TEMP_O_W 1 0; POP4; PUSHA_TEMP_O_W 0; DEREF_NONULL");
    expectError(5, "PUSHA_NEW_TEMP_O_W 1 0; CHK_OBJ_BYREF 2");
    expect(1, "PUSHZ4; NEW 1; CVT_OBJ2V 1; CVT_V2OBJ 1; OP_CALL number");
    expectError(13, "NEW 1; CVT_OBJ2V 1; CVT_V2OBJ 2");
    expect(2, "PUSHZ4; NEW 1; CVT_OBJ2OBJ 1 2; OP_CALL number");
    // A Thing is a Thing, -1, but not an Other, 0. XOR_I gives -1 just when the two answers
    // differ.
    expect(-1, "NEW 1; TYPEOF 1 1; NEW 1; CVT_OBJ2V 1; TYPEOFVAR 2; XOR_I; CVT_I_L");
    expectError(-2461, "PUSHZ_V; TYPEOFVAR 1");

    const string member = "NEW 1; CONST_STRING_W 0 member; ";
    const string readTally = "; PUSHZ4; OP_CALL_NOARGS tally";
    expect(1, member + "DYNBIND_GET 1 0; CVT_V_L");
    expectError(438, member + "DYNBIND_GETREF 1 0");  // It wants an object.
    expect(1, member + "DYNBIND_CALL 1 0" + readTally);
    expect(6, Push("V", 5) + member + "DYNBIND_LET 1 0" + readTally);
    expect(6, Push("V", 5) + member + "DYNBIND_SET 1 0" + readTally);
    // The get adds 1 to the tally, and copying 5 back to the same member adds 6.
    expect(7, member + "DYNBIND_GETNODEFMEM 0 1 0; POP_V; " + Push("V", 5) + "DYNBIND_COPYBACK 0" + readTally);
}

TEST_F(EveryOpcode, DoesItsWork) {
    // The groups share one test because each test gets a fixture of its own, and with it an empty
    // `covered`. The check of the opcodes has to come after the last group.
    constants();
    loadsAndStores();
    arithmetic();
    comparisons();
    conversions();
    strings();
    jumpsAndLoops();
    errorHandling();
    calls();
    arraysAndRecords();
    objects();

    for (const auto& [name, op] : kOpcodes) {
        // These need an open file; the scripts on Get and Put run all eight.
        const bool isTransfer = op >= Op::OP_PUT_BYTES && op <= Op::OP_GET_TERM;
        EXPECT_TRUE(covered[static_cast<size_t>(op)] || isTransfer) << name;
    }
}

TEST_F(EveryOpcode, ALiteralSurvivesARoutineThatFreesOrSetsIt) {
    const string seven = "CONST_STRING_W 0 \"7\"; ";
    // Spoil's first parameter is pushed last. The tally of 0 shows that no block was freed with
    // the literal's descriptor.
    expect(0, "PUSHI_0; " + seven + "OP_CALL spoil; PUSHZ4; OP_CALL_NOARGS tally");
    // The routine sets its copy to "9", and the same literal loaded again must still read 7. The
    // next case asks the same of the empty string.
    expect(7, "PUSHI_1; " + seven + "OP_CALL spoil; " + seven + "CVT_STR_L");
    expect(0, "PUSHI_1; NULL_STRING; OP_CALL spoil; NULL_STRING; DEREF_DESCR");
}

}  // namespace
}  // namespace kx::test
