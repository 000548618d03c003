// Uses of instructions that the compiler never makes, in modules assembled by hand.
#include <functional>

#include "tests/interpreter/running_fixture.h"
#include "tests/support/module_assembler.h"

namespace kx::test {
namespace {

using enum Op;

// Assembles small programs from single instructions, runs them in the engine and checks the Long
// or the status that comes back. A test passes its instructions as a chain on a
// ProcedureAssembler; evaluate wraps them in a function, writes the module to disk, loads it and
// calls it, and valueOf also requires the run to succeed. Programs start from a copy of the member
// module, so strings and constants must be added to that member before evaluate is called. The
// result is a member too, because a stopped run writes it after evaluate has returned.
class AssembledCode : public RunningTest {
protected:
    using Body = std::function<void(ProcedureAssembler&)>;

    AssembledCode() {
        // Must reach past offset 254, where a test stores two bytes, and hold the text variable at
        // 0.
        module.contents.storageSize = 272;
        module.contents.descriptorCount = 1;
        module.variable("text", TypeCode::String, 0, storage_flag::kText);
    }

    /// Runs code as a function, whose result is the Long that the code leaves on the stack.
    MOXSTATUS evaluate(const Body& body) {
        constexpr int kResultSlot = kFirstParameterOffset;
        ModuleAssembler whole = module;
        ProcedureAssembler& function = whole.procedure("F", TypeCode::Long);
        function.local("t", TypeCode::String, 0, storage_flag::kText)
            .local("v", TypeCode::Variant, 64, storage_flag::kText);
        body(function.op(STATEMENT_B, 1));
        // Takes the Long on top of the stack into the place of the first parameter, which is why
        // &result goes first in the call below.
        function.op(STORE_LOC4, kResultSlot);
        // A program before this one may still be stopped, with its module loaded under the same
        // name. Both are cleared away before the new file is loaded; the answers are ignored, as
        // the first program finds nothing to clear.
        MOXTHREADHALT(thread());
        MOXUNLOADBYNAME(instance(), "byhand");
        folder.write("byhand.mxe", whole.file());
        return call(load("byhand.mxe"), "F", {&result});
    }

    int32_t valueOf(const Body& body) {
        // A value that no test expects, so that a run which writes nothing cannot pass with the
        // result of the run before.
        result = -999;
        EXPECT_EQ(evaluate(body), 0);
        return result;
    }

    ModuleAssembler module;
    int32_t result = 0;
};

// The argument is a chain that begins with a dot. Its commas must stay inside parentheses, since
// the macro takes one argument.
#define CODE(instructions) [&](ProcedureAssembler& code) { code instructions; }

TEST_F(AssembledCode, ByteOperandsAreSignedOnlyInTheFrame) {
    EXPECT_EQ(valueOf(CODE(.op(PUSHI1N, 0).op(PUSHI1, 255).op(ADD_L).op(PUSHI1N, 255).op(ADD_L))), -2);
    // Offset 254 is written through a word operand and read through a byte operand, which would
    // miss the 7 if it were taken for -2.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI2, 7).op(PUSHA_MD_W, 254).op(STORE2).op(PUSH_MD2_B, 254).op(CVT_I_L))), 7);
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_9).op(PUSHA_LOC_B, -52).op(STORE4).op(PUSH_LOC4_B, -52).op(ADDL_CONST_B, -10))),
              -1);
    // The first jump is taken and the second is not, so 2 is pushed and raised to 3. Without the
    // first jump 1 would be left, and with the second 2.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_1)
                               .op(JUMPIF_TRUE_B, "yes")
                               .op(PUSHI_1)
                               .op(JUMP_B, "end")
                               .label("yes")
                               .op(PUSHI_2)
                               .op(PUSHI_1)
                               .op(JUMPIF_FALSE_B, "end")
                               .op(INC_I)
                               .label("end"))),
              3);
}

TEST_F(AssembledCode, SingleBytesAreMovedAloneAndExtendedWithZeros) {
    // Only the low byte of 0x1280 may be stored, at byte 1 of a slot full of ones: FFFFFFFF
    // becomes FFFF80FF.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI4, -1)
                               .op(STORE_LOC4, 0)
                               .op(PUSHI2, 0x1280)
                               .op(PUSHA_LOC_W, 1)
                               .op(STORE1)
                               .op(PUSH_LOC4_W, 0))),
              static_cast<int32_t>(0xFFFF80FF));
    // Reads one byte of ones through a by-reference slot, directly and through its address.
    // Extending the sign would give -3 instead of 765.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI2, -1)
                               .op(GENREF1_B, 4)
                               .op(STORE_LOC4, 8)
                               .op(PUSH_PARAM1_B, 8)
                               .op(PUSH_LOC1_B, 4)
                               .op(ADD_L)
                               .op(PUSH_ADDR_B, 8)
                               .op(DEREF1)
                               .op(ADD_L))),
              3 * 255);
}

TEST_F(AssembledCode, TheStackHasNoTypes) {
    // Two slots are a Double, a value under a type slot is a variant, and a variant can be taken apart again.
    EXPECT_EQ(valueOf(CODE(.op(PUSHZ4).op(PUSHI4, 0x40080000).op(CVT_D_L))), 3);
    // The 2 on top of the 7 serves as its type. After the multiplication, POP drops the type slot
    // of the product and leaves the bare 35.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_7).op(PUSHI_2).op(PUSHI_5).op(CVT_I_V).op(MUL_V).op(POP))), 35);
    // Each push before DUPA is undone by a pop of its own width, so the 4 is on top again; DUP2
    // and POP4 leave two of them, and 4 * 4 = 16.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_4).op(PUSHZ8).op(POP8).op(NULL_V).op(POP_V).op(DUPA).op(DUP2).op(POP4).op(MUL_L))),
              16);
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_6).op(GENREF4_B, 0).op(CVT_BYREF_V, 3).op(CVT_V_L))), 6);
}

TEST_F(AssembledCode, WhatWasPushedKeepsItsValueWhenItsVariableChanges) {
    // The 5 pushed first must survive the store of 10 into its variable: 5 + 10 + 10 = 25. If it
    // were read only when added, the sum would be 30.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_5)
                               .op(STORE_LOC4, 0)
                               .op(PUSH_LOC4_B, 0)
                               .op(PUSH_LOC4_B, 0)
                               .op(PUSHI_2)
                               .op(MUL_L)
                               .op(OP_NOPOP_4_B, 0)
                               .op(ADD_L)
                               .op(PUSH_LOC4_B, 0)
                               .op(ADD_L))),
              25);
    // The 5 is saved in slot 4 before CLEARA zeroes the variable behind the address, so the end is
    // 0 - 5.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_5)
                               .op(GENREF4_B, 0)
                               .op(PUSH_DEREFED)
                               .op(STORE_LOC4, 4)
                               .op(CLEARA)
                               .op(DEREF4)
                               .op(PUSH_LOC4_B, 4)
                               .op(SUB_L))),
              -5);
}

TEST_F(AssembledCode, StringsAndConstantsInTheirByteForms) {
    const uint16_t twelve = module.string("12");
    const double half = 0.5;
    const uint16_t number = module.constant(&half, sizeof half);
    // The text becomes "12", and storing from a zero address leaves it so. Joined with "12" it is
    // "1212", the fixed string of 3 keeps "121", and 121 / 0.5 = 242.
    EXPECT_EQ(valueOf(CODE(.op(CONST_STRING_B, 0, twelve)
                               .op(PUSHA_MD_DESCR_B, 0)
                               .op(STORE_DESCR)
                               .op(PUSHZ4)
                               .op(PUSHA_MD_DESCR_B, 0)
                               .op(STORE_DESCR)
                               .op(PUSHA_MD_DESCR_B, 0)
                               .op(CONST_STRING_B, 0, twelve)
                               .op(STRCAT_B, 0)
                               .op(PUSHA_LOC_B, 16)
                               .op(STORE_FIXED_B, 3)
                               .op(PUSHA_LOC_B, 16)
                               .op(GET_FIXED_B, 3, 0)
                               .op(CVT_STR_D)
                               .op(PUSH_CON8_B, number)
                               .op(DIV_D)
                               .op(CVT_D_L))),
              242);
    EXPECT_EQ(valueOf(CODE(.op(NULL_STRING).op(DEREF_DESCR))), 0);
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_EMPTY_TEXT);
    EXPECT_NE(valueOf(CODE(.op(NULL_STRING).op(DEREF_DESCR))), 0);
}

TEST_F(AssembledCode, LocksDoNothingEvenAsTheTargetOfAJump) {
    // The jump passes over INC_I, which would make the 8 a 9.
    EXPECT_EQ(valueOf(CODE(.op(PUSHI_8)
                               .op(JUMP_B, "lock")
                               .op(INC_I)
                               .label("lock")
                               .op(LOCK_PARAM, 0)
                               .op(LOCK_GLOBALVAR)
                               .op(MAKE_LOCKLIST, 1, 2, 3)
                               .op(NOP)
                               .op(UNLOCK))),
              8);
}

TEST_F(AssembledCode, HaltAndAssertStopTheRun) {
    EXPECT_EQ(evaluate(CODE(.op(PUSHI_3).op(HALT).op(PUSHI_4).op(ADD_L))), -1004);
    EXPECT_EQ(Info().state, MOX_THREAD_STOPPED);
    // The run goes on after HALT with the 3 still on its stack, and 3 + 4 reaches result only now.
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(result, 7);
    // On Error takes no negative code.
    EXPECT_EQ(
        evaluate(CODE(.op(ON_ERROR, kOnErrorResumeNext).op(PUSHI_1).op(ASSERT).op(PUSHI_0).op(ASSERT).op(PUSHZ4))),
        -1098);
}

TEST_F(AssembledCode, AnExpressionOfThousandsOfValuesFitsOrIsError28) {
    // Pushes everything before the first addition, so that all count values are on the stack at
    // once.
    const auto sumOfOnes = [](int count) {
        return [count](ProcedureAssembler& code) {
            for (int index = 0; index < count; ++index) code.op(PUSHI_1);
            for (int index = 1; index < count; ++index) code.op(ADD_L);
        };
    };
    EXPECT_EQ(valueOf(sumOfOnes(4000)), 4000);
    // The error is the call's own status, and the thread is idle afterwards: no stopped run is
    // left to halt.
    EXPECT_EQ(evaluate(sumOfOnes(15000)), 28);
    EXPECT_EQ(Info().state, MOX_THREAD_IDLE);
}

}  // namespace
}  // namespace kx::test
