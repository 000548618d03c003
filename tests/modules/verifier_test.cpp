// Each kind of inconsistency that the verifier refuses, beside the nearest thing that it must accept.
#include "engine/core/modules/verifier.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/builtin_ids.h"
#include "tests/modules/sample_module.h"

namespace kx::test {
namespace {

using namespace sample;
using testing::HasSubstr;

std::string Complaint(const ModuleContents& module) {
    const auto fault = VerifyModule(module);
    return fault ? std::string{fault->what} : "";
}

/// Nothing where `expected` is empty, else a complaint that says it.
testing::Matcher<std::string> Says(std::string_view expected) {
    return expected.empty() ? testing::Matcher<std::string>{testing::IsEmpty()} : HasSubstr(std::string{expected});
}

/// The complaint about anything but the stack, which is checked last.
std::string OperandComplaint(const ModuleContents& module) {
    const std::string complaint = Complaint(module);
    return complaint.find("stack") == std::string::npos ? complaint : "";
}

/// The sample module, with this as the body of its Double function of two parameters. The frame has 128 bytes of
/// locals and 4 descriptors.
ModuleContents WithBody(const std::function<void(ProcedureAssembler&)>& write) {
    ModuleContents module = SampleModule();
    ProcedureAssembler body;
    body.entry = module.procedures[kTwice];
    write(body);
    module.procedures[kTwice] = body.assemble();
    return module;
}

TEST(Verifier, KeepsOperandsInsideWhatTheyName) {
    const struct {
        Op op;
        int accepted;
        int refused;
    } cases[] = {
        {Op::PUSH_LOC8_W, 120, 121},
        {Op::PUSH_LOC_V_B, 112, 113},
        {Op::PUSH_LOC2_W, 0, -1},
        {Op::PUSH_PARAM4_W, -52, -51},
        {Op::PUSH_LOC4_W, -56, -54},  // an argument's slot is read whole
        {Op::PUSHA_LOC_W, -56, -55},
        {Op::PUSHA_LOC_W, -64, -65},
        {Op::ARRAY_INDEX_SAVE_B, 126, 127},
        {Op::STRCAT_W, 24, 32},
        {Op::CVT_I_STR, 8, 4},
        {Op::PUSH4_NEW_MD_W, 4, 5},
        {Op::PUSHA_MD_DESCR_W, 8, 16},
        {Op::PUSHA_GLOBAL_W, 0, 1},
        {Op::PUSH_CON8_W, 4, 5},
        {Op::OP_CALL, 8, 10},
        {Op::OP_CALL_NOARGS, 1, 2},
        {Op::OP_TRASH_ADT_W, 1, 2},
        {Op::CALL_W, 1, 2},
        {Op::CALLX_B, 0, 1},
        {Op::RUN_IMPLICIT, 0, 1},
        {Op::NEW, kWidget, 6},
        {Op::CVT_V2OBJ, 0, 8},
        {Op::COPY_RECSTR_W, 0, kArray},
        {Op::JUMP_W, 0, -3},
        {Op::JUMP_W, 0, -14},
        {Op::JUMPIF_TRUE_B, 0, 4},
        {Op::ON_ERROR, 0x7FF9, 0x7FF8},
        {Op::RESUME, -1, -2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(OpcodeName(each.op));
        EXPECT_EQ(OperandComplaint(WithBody([&](auto& body) { body.op(each.op, each.accepted); })), "");
        EXPECT_NE(Complaint(WithBody([&](auto& body) { body.op(each.op, each.refused); })), "");
    }
}

TEST(Verifier, RefusesCodeThatIsNotWellFormed) {
    const std::pair<std::function<void(ProcedureAssembler&)>, const char*> cases[] = {
        {[](auto& body) {
             body.raw({0xC3, 0x01});
         },
         "whole instructions"},
        {[](auto& body) {
             body.raw({12, 0});
         },
         "whole instructions"},
        {[](auto& body) {
             body.raw({11, 0});
         },
         "past the end"},
        {[](auto& body) { body.op(Op::ENTER_B, 0, 4, 8, 4); }, "ENTER stands inside"},
        {[](auto& body) { body.op(Op::ON_GOTO, "next", 1).label("next"); }, "does not lead"},
        {[](auto& body) { body.op(Op::PUSH_GLOBAL4_W, 0); }, "outside its storage"},
        {[](auto& body) { body.op(Op::PUSH_GLOBAL2_MEM_W, 0, 1); }, "outside its storage"},
        {[](auto& body) { body.op(Op::CONST_STRING_W, 0, 2); }, "outside the constant data"},
        {[](auto& body) { body.frame.localBytes = -1; }, "smaller than its parts"},
        {[](auto& body) { body.local("v", TypeCode::Variant, 116); }, "outside its storage"},
        {[](auto& body) { body.local("s", TypeCode::String, 32); }, "outside the descriptor area"},
    };
    for (const auto& [write, complaint] : cases) EXPECT_THAT(Complaint(WithBody(write)), HasSubstr(complaint));
}

TEST(Verifier, RefusesTablesThatDisagree) {
    ASSERT_EQ(Complaint(SampleModule()), "");
    const std::pair<std::function<void(ModuleContents&)>, const char*> cases[] = {
        {[](auto& m) { m.descriptorCount = 4; }, "larger than the storage"},
        {[](auto& m) { --m.storageSize; }, "outside its storage"},
        {[](auto& m) { m.variables.entries[2].offset = 16; }, "outside the descriptor area"},
        {[](auto& m) { m.variables.entries[3].type.number = kRecord; }, "wrong descriptor"},
        {[](auto& m) { m.variables.entries[3].type.word = 0x4004; }, "differ in type"},
        {[](auto& m) {
             m.variables.entries[0] = {TypeCode::Double, 8, storage_flag::kConstant};
         },
         "constant data"},
        {[](auto& m) { m.variables.entries[2].flags |= storage_flag::kConstant; }, "flags of a variable"},
        {[](auto& m) {
             m.types[kRecord].members.entries[0].type = {TypeCode::Record, kRecord};
         },
         "wrong descriptor"},
        {[](auto& m) { m.types[kRecord].members.entries[1].offset = 3; }, "outside its record"},
        // Codes that only the compiler's own slots, parameters or results have: a copy of the record would free the
        // text that a Long stored into a heap text's place points at.
        {[](auto& m) { m.types[kRecord].members.entries[1].type = TypeCode::HeapText; }, "no value has"},
        {[](auto& m) { m.types[kRecord].members.entries[1].type = TypeCode::Truth; }, "no value has"},
        {[](auto& m) { m.types[kRecord].members.entries[1].type = TypeCode::Context; }, "no value has"},
        {[](auto& m) { m.types[kRecord].members.entries[1].type = TypeCode::NoValue; }, "no value has"},
        {[](auto& m) { m.types[kRecord].members.entries[1].type = TypeCode::DialogHandle; }, "no value has"},
        {[](auto& m) { m.types[kRecord].members.entries[1].offset = 1; }, "members of a record overlap"},
        {[](auto& m) { m.types[kRecord].members.entries[0].offset = 8; }, "members of a record overlap"},
        // Two variables, or two descriptors, in one place.
        {[](auto& m) { m.variables.entries[1].offset = 2; }, "share storage"},
        {[](auto& m) { m.variables.entries[3].offset = 0; }, "share a descriptor slot"},
        {[](auto& m) {
             m.procedures[kTwice].locals.entries.push_back({TypeCode::Long, 8, 0});
             m.storageSize += 4;
             m.variables.entries.push_back({TypeCode::Integer, 10, 0});
         },
         "share storage"},
        {[](auto& m) { m.types[kRecord].members.entries[1].type.word |= TypeHandle::kArray; }, "is an array"},
        {[](auto& m) {
             m.types[kRecord].members.entries[0].type = {TypeCode::Adt, 2};
         },
         "of an extension type"},
        {[](auto& m) { m.types[kArray].size = 8; }, "element size"},
        {[](auto& m) {
             m.types[kArray].bounds = {{1, 0}};
         },
         "out of order"},
        {[](auto& m) {
             m.types[kArray].bounds = {{1, 255}, {1, 257}};
         },
         "too many elements"},
        {[](auto& m) { m.types[kArray].bounds.resize(61); }, "too many dimensions"},
        {[](auto& m) { m.types[kExtension].entryPoints[3] = 2; }, "no import"},
        {[](auto& m) { m.globals[0].size = 1; }, "Global's size"},
        {[](auto& m) { m.imports[0].library = 1; }, "no library"},
        {[](auto& m) { m.externalProcedures[0].script = 1; }, "no script"},
        {[](auto& m) { m.callTargets[1].index = 1; }, "leads nowhere"},
        {[](auto& m) { m.callTargets[0].flags = 5; }, "leads nowhere"},
        {[](auto& m) { m.callTargets[0].convention = 30; }, "convention"},
        {[](auto& m) { m.constants[10] = 8; }, "constant data"},
        {[](auto& m) { m.fileClassNumber = 1; }, "not in the class list"},
        {[](auto& m) { m.externalReferences[0].classNumber = 8; }, "not in the class list"},
        {[](auto& m) {
             m.classReferences.push_back({"Other", kWidget, 0});
         },
         "listed twice"},
        {[](auto& m) { m.procedures[kMain].name.assign(41, 'n'); }, "too long"},
        {[](auto& m) { m.procedures[kMain].code[0] = 2; }, "begin with ENTER"},
        {[](auto& m) { m.procedures[kTwice].prototype.parameterTypes.pop_back(); }, "differ in their arguments"},
    };
    for (const auto& [damage, complaint] : cases) {
        ModuleContents module = SampleModule();
        damage(module);
        EXPECT_THAT(Complaint(module), HasSubstr(complaint));
    }
}

TEST(Verifier, AcceptsAProcedureWithoutCodeUnlessItIsCalled) {
    for (int called : {1, 0}) {
        ModuleContents module = WithBody([&](auto& body) { body.op(Op::CALL_W, called); });
        module.procedures[kMain] = {.name = "Main"};
        EXPECT_EQ(OperandComplaint(module).empty(), called != 0);
    }
}

/// A builtin of one argument and no result, whose frame is that argument and the context; null if there is none.
const BuiltinEntry* BuiltinOfOneArgument() {
    const auto found = std::ranges::find_if(BuiltinCatalogue(), [](const BuiltinEntry& entry) {
        return entry.frameBytes == 8 && TypeHandle::fromBits(entry.resultType).is(TypeCode::NoValue);
    });
    return found == BuiltinCatalogue().end() ? nullptr : &*found;
}

TEST(Verifier, KeepsTheStackDepthTheSameOnEveryPath) {
    const BuiltinEntry* builtin = BuiltinOfOneArgument();
    ASSERT_NE(builtin, nullptr);
    const std::pair<std::function<void(ProcedureAssembler&)>, const char*> cases[] = {
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::STORE_LOC4, 0); }, ""},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::PUSHI_2).op(Op::ADD_L).op(Op::POP); }, ""},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::ADD_L).op(Op::POP); }, "takes more than the stack holds"},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::POP8); }, "takes more than the stack holds"},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::CVT_I_V).op(Op::POP_V); }, ""},
        {[](auto& body) { body.op(Op::PUSH_LOC_V_W, 32).op(Op::CVT_V_D).op(Op::POP8); }, ""},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::STATEMENT_W, 1); }, "statement begins with values"},
        {[](auto& body) { body.op(Op::PUSHI_1); }, "returns with values on the stack"},
        // Both ways into an instruction, and a loop that leaves a value behind on each pass.
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::JUMPIF_TRUE_W, "x").op(Op::PUSHI_2).op(Op::POP).label("x"); },
         ""},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::JUMPIF_TRUE_W, "x").op(Op::PUSHI_2).label("x").op(Op::POP); },
         "differs between two paths"},
        {[](auto& body) {
             body.label("top").op(Op::STATEMENT_W, 1).op(Op::PUSHI_1).op(Op::PUSHA_LOC_W, 0).op(Op::STORE4);
             body.op(Op::JUMP_W, "top");
         },
         ""},
        {[](auto& body) {
             body.label("top").op(Op::STATEMENT_W, 1).op(Op::PUSHI_1).op(Op::PUSHA_LOC_W, 0).op(Op::OP_NOPOP_4_W, 0);
             body.op(Op::JUMP_W, "top");
         },
         "differs between two paths"},
        {[](auto& body) { body.op(Op::PUSHI_1).op(Op::ON_GOTO, "x").label("x").op(Op::PUSHI_1).op(Op::POP); }, ""},
        // What a call takes comes from the callee: Twice leaves its Double under two arguments.
        {[](auto& body) { body.op(Op::PUSHZ8).op(Op::PUSHZ4).op(Op::PUSHZ4).op(Op::CALL_W, kTwice).op(Op::POP8); }, ""},
        {[](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSHZ4).op(Op::CALL_W, kTwice).op(Op::POP8); },
         "takes more than the stack holds"},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::BUILTIN_W, builtin->id); }, ""},
        {[&](auto& body) { body.op(Op::PUSH_CONTEXT).op(Op::BUILTIN_W, builtin->id); }, "more than the stack holds"},
        {[](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSHI_3).op(Op::PUSHA_LOC_DESCR_W, 0).op(Op::REDIM, 1); }, ""},
        {[](auto& body) { body.op(Op::PUSHI_3).op(Op::PUSHA_LOC_DESCR_W, 0).op(Op::REDIM, 1); }, "more than the stack"},
        // An error handler finds the stack empty, whatever was on it where the error came.
        {[](auto& body) {
             body.op(Op::ON_ERROR, "handler").op(Op::PUSHI_1).op(Op::POP).op(Op::LEAVE, 0).label("handler");
         },
         ""},
    };
    for (const auto& [write, complaint] : cases) {
        EXPECT_THAT(Complaint(WithBody(write)), Says(complaint));
    }
}

/// Every opcode, its operands all zero (a jump table and a lock list empty), after each of a few stacks: the verifier
/// must come to an answer without a fault of its own, and refuse an instruction that takes more values than there are.
/// A variant may be taken apart into slots, so fewer values is all that it can tell.
TEST(Verifier, WalksEveryOpcodeOnEveryShortStack) {
    const struct {
        int slots;
        int variants;
        std::function<void(ProcedureAssembler&)> push;
    } stacks[] = {
        {0, 0, [](auto&) {}},
        {0, 1, [](auto& body) { body.op(Op::PUSH_LOC_V_B, 0); }},
        {0, 2, [](auto& body) { body.op(Op::PUSH_LOC_V_B, 0).op(Op::PUSH_LOC_V_B, 16); }},
        {1, 0, [](auto& body) { body.op(Op::PUSHI_1); }},
        {1, 1, [](auto& body) { body.op(Op::PUSHI_1).op(Op::PUSH_LOC_V_B, 0); }},
    };
    for (const auto& stack : stacks) {
        SCOPED_TRACE(testing::Message() << stack.slots << " slots and " << stack.variants << " variants");
        for (size_t number = 0; number < kOpcodeCount; ++number) {
            const OpcodeInfo& info = OpcodeTable[number];
            const size_t length = info.length == kVariableLength ? kOpcodeSize + 2 : info.length;
            const std::string complaint = Complaint(WithBody([&](ProcedureAssembler& body) {
                stack.push(body);
                body.raw({static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
                for (size_t i = kOpcodeSize; i < length; ++i) body.raw({0});
            }));
            const int taken = info.stack.takenSlots + info.stack.takenVariants;
            if (info.stack.isFixed() && taken > stack.slots + stack.variants) {
                EXPECT_NE(complaint, "") << OpcodeName(static_cast<Op>(number));
            }
        }
    }
}

TEST(Verifier, CallsEachBuiltinWithTheContextOnTop) {
    const BuiltinEntry* builtin = BuiltinOfOneArgument();
    ASSERT_NE(builtin, nullptr);
    const int id = builtin->id;
    const std::pair<std::function<void(ProcedureAssembler&)>, const char*> cases[] = {
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::BUILTIN_W, id); }, ""},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::LOCK_MODULEVAR).op(Op::BUILTIN_B, id); },
         ""},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::BUILTIN_W, kBuiltinCount - 1); }, ""},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::BUILTIN_W, kBuiltinCount); },
         "names no table entry"},
        {[&](auto& body) { body.op(Op::PUSH_CONTEXT).op(Op::PUSHZ4).op(Op::BUILTIN_W, id); }, "without the context"},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::NOP).op(Op::BUILTIN_W, id); },
         "without the context"},
        {[&](auto& body) { body.op(Op::PUSHZ4).op(Op::PUSHI_1).op(Op::BUILTIN_W, id); }, "without the context"},
        {[&](auto& body) {
             body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::JUMP_B, "call").label("call").op(Op::BUILTIN_W, id);
         },
         ""},
        {[&](auto& body) {
             body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::JUMP_B, "end").op(Op::BUILTIN_W, id).label("end");
         },
         "without the context"},
        // A jump that arrives after the context, from ahead or from behind.
        {[&](auto& body) {
             body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::PUSHI_1).op(Op::JUMPIF_TRUE_W, "call");
             body.label("call").op(Op::BUILTIN_W, id);
         },
         "without the context"},
        {[&](auto& body) {
             body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).label("call").op(Op::BUILTIN_W, id);
             body.op(Op::PUSHZ4).op(Op::PUSH_CONTEXT).op(Op::JUMP_W, "call");
         },
         "passes no statement"},
    };
    for (const auto& [write, complaint] : cases) EXPECT_THAT(Complaint(WithBody(write)), Says(complaint));
}

TEST(Verifier, KeepsEachAccessToTheVariableItNames) {
    // A Long at 0, a Variant at 16 and an Integer at 40; the rest of the frame is the compiler's own.
    const auto access = [](Op op, int offset) {
        return WithBody([=](auto& body) {
            body.local("l", TypeCode::Long, 0).local("v", TypeCode::Variant, 16).local("i", TypeCode::Integer, 40);
            body.local("r", {TypeCode::Record, kRecord}, 64).local("f", {TypeCode::FixedString, 6}, 80);
            body.op(op, offset);
        });
    };
    const struct {
        Op op;
        int offset;
        const char* complaint;
    } cases[] = {
        {Op::PUSH_LOC4_W, 0, ""},
        {Op::PUSHA_LOC_W, 16, ""},
        {Op::PUSH_LOC_V_W, 16, ""},
        {Op::GENREF2_W, 40, ""},
        {Op::PUSH_LOC4_W, 60, ""},
        {Op::PUSH_LOC2_W, 0, "does not fit"},
        {Op::PUSH_LOC8_W, 16, "does not fit"},
        {Op::PUSH_LOC4_W, 40, "does not fit"},
        {Op::PUSH_LOC_V_W, 40, "does not fit"},
        {Op::PUSH_LOC4_W, 2, "lands inside"},
        {Op::PUSHA_LOC_W, 24, "lands inside"},
        {Op::PUSH_LOC4_W, 14, "from outside"},
        {Op::PUSH_LOC8_W, 36, "from outside"},
        // A record of an Integer at 64 and a String at 66, and a fixed-length String of 6 at 80.
        {Op::PUSHA_LOC_W, 64, ""},
        {Op::PUSH_LOC2_W, 64, ""},
        {Op::PUSHA_LOC_W, 66, ""},
        {Op::PUSH_LOC8_W, 66, ""},
        {Op::PUSHA_LOC_W, 74, ""},
        {Op::PUSH_LOC1_W, 83, ""},
        {Op::PUSH_LOC4_W, 82, ""},
        {Op::PUSH_LOC4_W, 64, "member of a record"},
        {Op::PUSH_LOC1_W, 65, "member of a record"},
        {Op::PUSHA_LOC_W, 67, "member of a record"},
        {Op::PUSH_LOC4_W, 70, "member of a record"},
        {Op::PUSH_LOC4_W, 72, "reaches out of a variable"},
        {Op::PUSH_LOC4_W, 84, "reaches out of a variable"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.offset);
        EXPECT_THAT(OperandComplaint(access(each.op, each.offset)), Says(each.complaint));
    }
}

/// Adds Globals like the sample module's first, each of a type and a size of its own.
void AddGlobals(ModuleContents& module, std::initializer_list<std::pair<TypeHandle, uint16_t>> kinds) {
    const GlobalVarEntry shared = module.globals[0];
    for (const auto& [type, size] : kinds) {
        module.globals.push_back(shared);
        module.globals.back().type = type;
        module.globals.back().size = size;
    }
}

TEST(Verifier, KeepsMembersAndFixedLengthStoresToWhatTheTablesSayIsThere) {
    // Twice takes an Integer at -52 and a record at -56, of an Integer at 0 and a String at 2; a fixed-length String
    // of 6 lies at 80 of the frame, and Global 1 is one of 4.
    const auto access = [](const std::function<void(ProcedureAssembler&)>& write) {
        ModuleContents module = WithBody([&](ProcedureAssembler& body) {
            body.entry.prototype.parameterTypes[1] = {TypeCode::Record, kRecord};
            body.local("f", {TypeCode::FixedString, 6}, 80);
            write(body);
        });
        AddGlobals(module, {{{TypeCode::FixedString, 4}, 4}});
        return module;
    };
    const auto store = [&](Op push, std::vector<AssembledOperand> destination, int length) {
        return access([&](ProcedureAssembler& body) {
            body.op(Op::PUSHA_LOC_W, 0);
            body.emit(push, destination);
            body.op(Op::STORE_FIXED_W, length);
        });
    };
    const auto member = [&](int slot, int offset) {
        return access([&](ProcedureAssembler& body) { body.op(Op::PUSH_ADDR_MEM_W, slot, offset).op(Op::POP); });
    };
    const std::pair<ModuleContents, const char*> cases[] = {
        {member(-56, 0), ""},
        {member(-56, 2), ""},
        {member(-56, 10), ""},
        {member(-52, 169), ""},  // an Integer's slot may hold any address
        {member(-56, 3), "member of a record"},
        {member(-56, 169), "member of a record"},
        {store(Op::PUSHA_LOC_W, {80}, 6), ""},
        {store(Op::PUSHA_LOC_W, {82}, 4), ""},
        {store(Op::PUSHA_LOC_W, {100}, 28), ""},  // storage that no variable takes
        {store(Op::PUSHA_GLOBAL_W, {1}, 4), ""},
        {store(Op::PUSHA_LOC_W, {80}, 7), "longer than its destination"},
        {store(Op::PUSHA_LOC_W, {82}, 62980), "longer than its destination"},
        {store(Op::PUSHA_LOC_W, {76}, 6), "longer than its destination"},
        {store(Op::PUSHA_LOC_W, {100}, 29), "longer than its destination"},
        {store(Op::PUSHA_GLOBAL_W, {1}, 5), "longer than its destination"},
        {store(Op::PUSHA_GLOBAL_W, {0}, 2), "longer than its destination"},
        {store(Op::PUSH_ADDR_MEM_W, {-56, 2}, 1), "longer than its destination"},
        // Where the address comes from elsewhere, the tables cannot tell.
        {store(Op::PUSH_LOC4_W, {8}, 6), ""},
    };
    for (const auto& [module, complaint] : cases) EXPECT_THAT(OperandComplaint(module), Says(complaint));
    // Nothing may jump back to a store, past the address that it was checked against.
    EXPECT_THAT(Complaint(access([](ProcedureAssembler& body) {
                    body.op(Op::PUSHA_LOC_W, 0).op(Op::PUSHA_LOC_W, 80).label("store").op(Op::STORE_FIXED_W, 6);
                    body.op(Op::PUSHA_LOC_W, 0).op(Op::PUSHA_LOC_W, 0).op(Op::JUMP_W, "store");
                })),
                HasSubstr("passes no statement"));
}

/// Stores into an element of an array, and copies back after a call, are checked against what the tables say lies at
/// the address that the instruction just before pushed, as other fixed-length stores are.
TEST(Verifier, KeepsElementStoresAndCopiesBackToWhatTheTablesSayIsThere) {
    using Kind = TypeDescriptor::Kind;
    constexpr uint16_t kFixedRecord = 3, kFixedRecords = 4, kFixedStrings = 5;
    // Locals: records of an Integer and a String * 6, in an array at descriptor 0, Strings * 5 in one at 8, a record
    // of the sample's kind at 64 and a String * 6 at 80. Global 0 is an Integer. The parameter at -56 is one of those
    // records, by reference.
    const auto access = [&](const std::function<void(ProcedureAssembler&)>& write) {
        ModuleContents module = WithBody([&](ProcedureAssembler& body) {
            body.entry.prototype.parameterTypes[1] = {TypeCode::Record, kFixedRecord};
            body.local("a", TypeHandle{TypeCode::Record, kFixedRecords}.with(TypeHandle::kArray), 0,
                       storage_flag::kArray);
            body.local("s", TypeHandle{TypeCode::FixedString, kFixedStrings}.with(TypeHandle::kArray), 8,
                       storage_flag::kArray);
            body.local("r", {TypeCode::Record, kRecord}, 64).local("f", {TypeCode::FixedString, 6}, 80);
            write(body);
        });
        const VariableTable members{0, {{TypeCode::Integer, 0}, {{TypeCode::FixedString, 6}, 2}}, {"n", "text"}};
        module.types.push_back({.kind = Kind::Record, .size = 8, .name = "Fixed", .members = members});
        module.types.push_back(
            {.kind = Kind::Array, .size = 8, .elementType = {TypeCode::Record, kFixedRecord}, .bounds = {{0, 3}}});
        module.types.push_back(
            {.kind = Kind::Array, .size = 5, .elementType = {TypeCode::FixedString, 5}, .bounds = {{0, 3}}});
        return module;
    };
    const auto store = [&](Op array, int slot, std::optional<int> member, int length) {
        return access([&](ProcedureAssembler& body) {
            body.op(Op::PUSHA_LOC_W, 0).op(Op::PUSHI_1).op(array, slot).op(Op::ARRAY_INDEX);
            if (member) body.op(Op::ADDL_CONST_W, *member);
            body.op(Op::STORE_FIXED_W, length);
        });
    };
    // With levels of subscripts, each pushes the offset in its element and then the index, as the compiler does.
    const auto copyBack = [&](Op push, int base, int levels, int kind, int member, int length, int inElement = 2,
                              std::optional<int> pushedLevels = {}) {
        return access([&](ProcedureAssembler& body) {
            body.op(Op::PUSHA_LOC_W, 0);
            for (int level = 0; level < pushedLevels.value_or(levels); ++level) {
                body.op(Op::PUSHI2, inElement).op(Op::PUSHI_1);
            }
            body.op(push, base).op(Op::OP_COPYBK_W, levels, kind, member, length);
        });
    };
    constexpr int kFixed = 1, kString = 2, kWord = 3, kLong = 4, kNothing = 6;
    const std::pair<ModuleContents, const char*> cases[] = {
        {store(Op::PUSHA_LOC_DESCR_W, 0, 2, 6), ""},
        {store(Op::PUSHA_LOC_DESCR_W, 0, 4, 4), ""},
        {store(Op::PUSHA_LOC_DESCR_W, 8, {}, 5), ""},
        {store(Op::PUSHA_LOC_DESCR_W, 0, 2, 7), "longer than its destination"},
        {store(Op::PUSHA_LOC_DESCR_W, 0, 4, 5), "longer than its destination"},
        {store(Op::PUSHA_LOC_DESCR_W, 0, 0, 1), "longer than its destination"},
        {store(Op::PUSHA_LOC_DESCR_W, 0, -2, 1), "longer than its destination"},
        {store(Op::PUSHA_LOC_DESCR_W, 8, {}, 6), "longer than its destination"},
        {store(Op::PUSHA_LOC_DESCR_W, 8, 1, 5), "longer than its destination"},
        // The module's array of the sample's records, which hold no fixed-length String.
        {store(Op::PUSHA_MD_DESCR_W, 8, 2, 1), "longer than its destination"},
        // Where the array comes from elsewhere, the tables cannot tell.
        {store(Op::PUSH_LOC4_W, 0, 2, 100), ""},

        {copyBack(Op::PUSHA_LOC_W, 80, 0, kFixed, 0, 6), ""},
        {copyBack(Op::PUSHA_LOC_W, 80, 0, kFixed, 1, 5), ""},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kWord, 0, 0), ""},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kString, 2, 0), ""},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kNothing, 900, 0), ""},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kFixed, 0, 6), ""},
        {copyBack(Op::PUSHA_GLOBAL_W, 0, 0, kWord, 0, 0), ""},
        {copyBack(Op::PUSHA_LOC_W, 80, 0, kFixed, 0, 7), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_W, 80, 0, kFixed, 2, 5), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kWord, 1, 0), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kLong, 0, 0), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_W, 64, 0, kWord, 900, 0), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kFixed, 8, 6), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 0, kFixed, 0, 6), "outside the variable"},
        {copyBack(Op::PUSHA_GLOBAL_W, 0, 0, kLong, 0, 0), "outside the variable"},
        {copyBack(Op::PUSHA_GLOBAL_W, 0, 0, kWord, 2, 0), "outside the variable"},

        // Into a member of an element, or an element itself.
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kWord, 0, 0, 0), ""},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 8, 1, kFixed, 0, 5, 0), ""},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kFixed, 0, 7), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kFixed, 0, 6, 3), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kFixed, 0, 1, 0), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kWord, 0, 0, 1), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kLong, 0, 0, 6), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kWord, 0, 0, 8), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kWord, 0, 0, 40000), "outside the variable"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 8, 1, kFixed, 0, 6, 0), "outside the variable"},
        {copyBack(Op::PUSHA_MD_DESCR_W, 8, 1, kFixed, 0, 1, 0), "outside the variable"},
        // Into a parameter passed by reference.
        {copyBack(Op::PUSH_ADDR_W, -56, 0, kFixed, 2, 6), ""},
        {copyBack(Op::PUSH_ADDR_W, -56, 0, kWord, 0, 0), ""},
        {copyBack(Op::PUSH_ADDR_W, -52, 0, kWord, 0, 0), ""},
        {copyBack(Op::PUSH_ADDR_W, -56, 0, kFixed, 2, 7), "outside the variable"},
        {copyBack(Op::PUSH_ADDR_W, -56, 0, kFixed, 4, 6), "outside the variable"},
        {copyBack(Op::PUSH_ADDR_W, -56, 0, kWord, 900, 0), "outside the variable"},
        {copyBack(Op::PUSH_ADDR_W, -52, 0, kWord, 2, 0), "outside the variable"},
        {copyBack(Op::PUSH_ADDR_W, -52, 0, kLong, 0, 0), "outside the variable"},
        // Through subscripts: one level at most, pushed just before the address of an array.
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 166, kWord, 0, 0, 0, 1), "more subscripts"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 166, kNothing, 0, 0, 0, 1), "more subscripts"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 2, kWord, 0, 0, 0), "more subscripts"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kWord, 0, 0, 0, 0), "subscripts are not pushed"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 0, 1, kNothing, 0, 0, 0, 0), "subscripts are not pushed"},
        {copyBack(Op::PUSHA_LOC_W, 64, 1, kWord, 0, 0, 0), "no array"},
        {copyBack(Op::PUSHA_LOC_DESCR_W, 16, 1, kString, 0, 0, 0), "no array"},
        {copyBack(Op::PUSHA_GLOBAL_W, 0, 1, kWord, 0, 0, 0), "no array"},
        {copyBack(Op::PUSH_ADDR_W, -52, 1, kWord, 0, 0, 0), "no array"},
        {copyBack(Op::PUSH_LOC4_W, 0, 1, kWord, 0, 0, 0), ""},
        {copyBack(Op::PUSH_LOC4_W, 0, 1, kWord, 0, 0, 0, 0), "subscripts are not pushed"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(OperandComplaint(cases[i].first), Says(cases[i].second));
    }
}

TEST(Verifier, KeepsEachDescriptorAndObjectOperandToASlotOfItsKind) {
    // An array at descriptor 8 and a String at 16 in the frame; Globals 1 to 3 are a String, an object and a Double.
    const auto access = [](Op op, int operand) {
        ModuleContents module = WithBody([=](auto& body) {
            const TypeHandle items = TypeHandle{TypeCode::Record, kArray}.with(TypeHandle::kArray);
            body.local("a", items, 8, storage_flag::kArray).local("s", TypeCode::String, 16, storage_flag::kText);
            body.op(op, operand);
        });
        AddGlobals(module, {{TypeCode::String, 8}, {{TypeCode::ClassObject, kWidget}, 6}, {TypeCode::Double, 8}});
        return module;
    };
    const struct {
        Op op;
        int operand;
        const char* complaint;
    } cases[] = {
        {Op::STRCAT_W, 0, ""},
        {Op::STRCAT_W, 16, ""},
        {Op::PUSHA_LOC_DESCR_W, 8, ""},
        {Op::STRCAT_W, 8, "array's slot"},
        {Op::CVT_I_STR, 8, "array's slot"},
        {Op::DYNBIND_COPYBACK, 8, "array's slot"},
        {Op::PUSHA_GLOBAL_DESCR_W, 1, ""},
        {Op::PUSHA_GLOBAL_W, 1, ""},
        {Op::PUSH4_NEW_GLOBAL_W, 2, ""},
        {Op::PUSH_GLOBAL8_W, 3, ""},
        {Op::PUSHA_GLOBAL_DESCR_W, 3, "does not fit the Global"},
        {Op::PUSH_GLOBAL4_B, 1, "does not fit the Global"},
        {Op::PUSH_GLOBAL8_W, 1, "does not fit the Global"},
        {Op::PUSH4_NEW_GLOBAL_W, 3, "does not fit the Global"},
        {Op::PUSH4_NONULL_GLOBAL_B, 1, "does not fit the Global"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << OpcodeName(each.op) << " " << each.operand);
        EXPECT_THAT(OperandComplaint(access(each.op, each.operand)), Says(each.complaint));
    }
}

TEST(Verifier, KeepsEachStaticAndGlobalAccessToTheEntryItNames) {
    // A static Integer at 10 of the module's data, free bytes from 12 to 18; Global 0 is an Integer, 1 a Long and 2 a
    // record of 10 bytes.
    const auto access = [](Op op, std::vector<AssembledOperand> operands) {
        ModuleContents module = WithBody([&](auto& body) {
            body.local("n", TypeCode::Integer, 10);
            body.entry.locals.entries.back().flags = 0;
            body.emit(op, operands);
        });
        module.storageSize += 8;
        AddGlobals(module, {{TypeCode::Long, 4}, {{TypeCode::Record, kRecord}, 10}});
        return module;
    };
    const struct {
        Op op;
        std::vector<AssembledOperand> operands;
        const char* complaint;
    } cases[] = {
        {Op::PUSH_MD2_W, {10}, ""},
        {Op::PUSH_MD4_W, {12}, ""},
        {Op::PUSHA_MD_W, {10}, ""},
        {Op::PUSH_MD4_W, {10}, "does not fit"},
        {Op::PUSH_MD1_B, {11}, "lands inside"},
        {Op::PUSH_MD8_W, {10}, "does not fit"},
        {Op::PUSH_GLOBAL2_W, {0}, ""},
        {Op::PUSH_GLOBAL4_W, {1}, ""},
        // The record holds an Integer at 0 and a String at 2: code takes a member as it would a variable.
        {Op::PUSH_GLOBAL2_W, {2}, ""},
        {Op::PUSHA_GLOBAL_W, {2}, ""},
        {Op::PUSH_GLOBAL2_MEM_W, {2, 0}, ""},
        {Op::PUSH_GLOBAL8_MEM_W, {2, 2}, ""},
        {Op::PUSHA_GLOBAL_MEM_B, {2, 2}, ""},
        {Op::PUSHA_GLOBAL_MEM_B, {2, 10}, ""},
        {Op::PUSH_GLOBAL1_W, {2}, "does not fit the Global"},
        {Op::PUSH_GLOBAL2_MEM_W, {2, 8}, "does not fit the Global"},
        {Op::PUSH_GLOBAL4_MEM_W, {2, 0}, "does not fit the Global"},
        {Op::PUSHA_GLOBAL_MEM_B, {2, 3}, "does not fit the Global"},
        {Op::PUSH4_NEW_GLOBAL_W, {2}, "does not fit the Global"},
        {Op::PUSH_GLOBAL1_W, {0}, "does not fit the Global"},
        {Op::PUSH_GLOBAL2_B, {1}, "does not fit the Global"},
        {Op::PUSHA_GLOBAL_MEM_W, {1, 2}, "does not fit the Global"},
        {Op::PUSH_GLOBAL2_MEM_W, {2, 9}, "outside its storage"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(OpcodeName(each.op));
        EXPECT_THAT(OperandComplaint(access(each.op, each.operands)), Says(each.complaint));
    }
}

// A loop that never passes a statement could run for ever without the host seeing it. Every way back counts.
TEST(Verifier, RefusesALoopThatPassesNoStatement) {
    const std::pair<std::function<void(ProcedureAssembler&)>, const char*> cases[] = {
        {[](auto& body) { body.label("top").op(Op::STATEMENT_W, 1).op(Op::NOP).op(Op::JUMP_W, "top"); }, ""},
        {[](auto& body) { body.label("top").op(Op::JUMP_W, "top"); }, "passes no statement"},
        {[](auto& body) { body.op(Op::STATEMENT_W, 1).label("top").op(Op::NOP).op(Op::JUMP_W, "top"); },
         "passes no statement"},
        {[](auto& body) { body.label("top").op(Op::PUSHI_1).op(Op::JUMPIF_TRUE_W, "top"); }, "passes no statement"},
        {[](auto& body) { body.label("top").op(Op::STATEMENT_W, 1).op(Op::PUSHI_1).op(Op::JUMPIF_TRUE_W, "top"); }, ""},
        {[](auto& body) { body.label("top").op(Op::PUSHI_1).op(Op::ON_GOTO, "top"); }, "passes no statement"},
        {[](auto& body) { body.label("top").op(Op::FOR_NEXT_I, 8, 12, 16, 0, "top"); }, "passes no statement"},
        // Going round through an error handler.
        {[](auto& body) { body.label("handler").op(Op::NOP).op(Op::ON_ERROR, "handler"); }, "passes no statement"},
    };
    for (const auto& [write, complaint] : cases) EXPECT_THAT(Complaint(WithBody(write)), Says(complaint));
}

TEST(Verifier, PairsEachNextWithItsFor) {
    // As the compiler writes a loop: the For statement clears the slot of the counter's address, at 8 unless
    // `cleared` says otherwise, and pushes it, the counter's own address at 4, the start, the limit and the step, which
    // the For keeps at 12 and 16.
    const auto loop = [](Op next, int counter, int step, int limit, std::optional<int> cleared) {
        return WithBody([=](auto& body) {
            body.op(Op::STATEMENT_W, 1).op(Op::PUSHA_LOC_W, cleared.value_or(8));
            if (cleared) body.op(Op::CLEARA);
            body.op(Op::PUSHA_LOC_W, 4);
            body.op(Op::PUSHI_1).op(Op::PUSHI_2).op(Op::PUSHI_1).op(Op::FOR_ENTER_I, 12, 16, 0, "end");
            body.label("body").op(Op::STATEMENT_W, 1).op(next, counter, step, limit, 0, "body").label("end");
        });
    };
    const struct {
        Op next;
        int counter, step, limit;
        std::optional<int> cleared;
        const char* complaint;
    } cases[] = {
        {Op::FOR_NEXT_I, 8, 12, 16, 8, ""},
        {Op::FOR_NEXT_I, 0, 12, 16, 0, ""},
        {Op::FOR_NEXT_L, 8, 12, 16, 8, "For of another type"},
        {Op::FOR_NEXT_I, 8, 14, 16, 8, "differ"},
        {Op::FOR_NEXT_I, 8, 12, 18, 8, "differ"},
        {Op::FOR_NEXT_I, 12, 12, 16, 8, "counter"},
        {Op::FOR_NEXT_I, 14, 12, 16, 8, "counter"},
        // The counter itself, or another variable, in place of the slot of its address.
        {Op::FOR_NEXT_I, 4, 12, 16, 8, "counter"},
        {Op::FOR_NEXT_I, 0, 12, 16, 8, "counter"},
        {Op::FOR_NEXT_I, 8, 12, 16, std::nullopt, "counter"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.counter);
        EXPECT_THAT(Complaint(loop(each.next, each.counter, each.step, each.limit, each.cleared)),
                    Says(each.complaint));
    }
    // Whatever the statement clears on its way, the For writes the counter's address where the CLEARA just after the
    // statement's beginning points, and its Next must read it there.
    const auto statement = [](const std::function<void(ProcedureAssembler&)>& begin) {
        return WithBody([=](auto& body) {
            begin(body);
            body.op(Op::PUSHI_1).op(Op::PUSHI_2).op(Op::PUSHI_1).op(Op::FOR_ENTER_I, 12, 16, 0, "end");
            body.label("body").op(Op::STATEMENT_W, 1).op(Op::FOR_NEXT_I, 8, 12, 16, 0, "body").label("end");
        });
    };
    const std::pair<std::function<void(ProcedureAssembler&)>, const char*> statements[] = {
        {[](auto& body) { body.op(Op::STATEMENT_B, 1).op(Op::PUSHA_LOC_B, 8).op(Op::CLEARA).op(Op::PUSHA_LOC_B, 4); },
         ""},
        {[](auto& body) { body.op(Op::BREAKPT_W, 1).op(Op::PUSHA_LOC_W, 8).op(Op::CLEARA).op(Op::PUSHA_LOC_W, 4); },
         ""},
        // A temporary cleared for a call in the statement.
        {[](auto& body) {
             body.op(Op::STATEMENT_W, 1).op(Op::PUSHA_LOC_W, 8).op(Op::CLEARA).op(Op::PUSHA_LOC_W, 4);
             body.op(Op::PUSHA_LOC_W, 20).op(Op::CLEARA).op(Op::POP);
         },
         ""},
        // The slot cleared is another statement's.
        {[](auto& body) {
             body.op(Op::STATEMENT_W, 1).op(Op::PUSHA_LOC_W, 8).op(Op::CLEARA).op(Op::POP);
             body.op(Op::STATEMENT_W, 2).op(Op::PUSHA_LOC_W, 8).op(Op::PUSHA_LOC_W, 4);
         },
         "counter"},
        // The For writes the address into the slot cleared last.
        {[](auto& body) {
             body.op(Op::STATEMENT_W, 1).op(Op::PUSHA_LOC_W, 8).op(Op::CLEARA).op(Op::POP);
             body.op(Op::PUSHA_LOC_W, 20).op(Op::CLEARA).op(Op::PUSHA_LOC_W, 4);
         },
         "counter"},
    };
    for (const auto& [begin, complaint] : statements) EXPECT_THAT(Complaint(statement(begin)), Says(complaint));
    // A Next that no For enters is a loop that never ran.
    EXPECT_EQ(Complaint(WithBody([](auto& body) {
                  body.label("body").op(Op::STATEMENT_W, 1).op(Op::FOR_NEXT_I, 8, 12, 16, 0, "body");
              })),
              "");
}

}  // namespace
}  // namespace kx::test
