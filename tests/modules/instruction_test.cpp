// The opcode table and the decoder that everything steps through code with.
#include "engine/core/modules/instruction.h"

#include <gmock/gmock.h>

#include <map>

namespace kx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// The opcode comes first, low byte before high: opcode 451, which is 0x1C3, is stored as C3 01 and
// the operands follow.
Bytes Encoded(Op op, const Bytes& operands) {
    Bytes bytes = operands;
    bytes.insert(bytes.begin(), {static_cast<uint8_t>(op), static_cast<uint8_t>(static_cast<int>(op) >> 8)});
    return bytes;
}

// A stored module holds no lengths for most instructions, so changing one in the table would make
// a reader lose its place in existing code. The counts add up to 451, one for each opcode from 0
// to 450.
TEST(Opcodes, KeepTheLengthsThatStoredModulesRelyOn) {
    std::map<int, int> opcodesOfLength;
    for (uint8_t length : OpcodeLengthTable) ++opcodesOfLength[length];
    const std::map<int, int> expected{
        {2, 237}, {3, 64}, {4, 109}, {5, 1}, {6, 22}, {8, 2}, {10, 8}, {12, 6}, {kVariableLength, 2}};
    EXPECT_EQ(opcodesOfLength, expected);
}

TEST(Opcodes, HaveTheirMnemonics) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "HALT"},         {187, "ARRAY_INDEX&SAVE_B"}, {290, "NULL"},           {326, "PUSH_GLOBALV_MEM_W"},
        {450, "STORE_LOC4"}, {451, "Illegal OpCode"},     {666, "Illegal OpCode"},
    };
    // 450 is the last opcode; any number above it gets the same text instead of a read past the
    // table.
    for (const auto& [number, mnemonic] : cases) EXPECT_EQ(OpcodeName(static_cast<Op>(number)), mnemonic);
}

TEST(Instructions, ExtendEachOperandAsItsKindSays) {
    const struct {
        Op op;
        Bytes stored;
        // Operands that an instruction does not have are 0 here, and the comparison covers the
        // whole array, so the decoder must leave them at 0 too.
        std::array<int32_t, kMaxOperands> operands;
    } cases[] = {
        {Op::PUSH_LOC2_B, {0xFE}, {-2}},
        {Op::PUSH_MD2_B, {0xFE}, {254}},
        {Op::PUSHI1N, {0}, {-256}},
        {Op::PUSHI2, {0xFF, 0xFF}, {-1}},
        {Op::PUSHI4, {0, 0, 0, 0x80}, {INT32_MIN}},
        {Op::COPY_REC_W, {0xFF, 0xFF}, {65535}},
        {Op::PUSH_ADDR_MEM_B, {0xCC, 0xCC}, {-52, 204}},
        {Op::CALLXM_B, {3, 1, 1}, {3, 257}},
        {Op::OP_COPYBK_W, {1, 2, 3, 0, 4, 0}, {1, 2, 3, 4}},
    };
    for (const auto& each : cases) {
        const Bytes code = Encoded(each.op, each.stored);
        const auto instruction = DecodeInstruction(code, 0);
        ASSERT_TRUE(instruction) << OpcodeName(each.op);
        EXPECT_EQ(instruction->operands, each.operands) << OpcodeName(each.op);
        // The next instruction starts right after the last operand, so no byte is left over or
        // read twice.
        EXPECT_EQ(instruction->next(), code.size()) << OpcodeName(each.op);
    }
}

TEST(Instructions, KnowWhereTheyLead) {
    // Distances count from the end of the instruction. JUMP_B is 3 bytes long and its byte is
    // unsigned: 3 + 255 = 258. JUMP_W is 4 long and signed: 4 - 4 = 0. FOR_ENTER_I is 10 long and
    // its last operand is the distance: 10 + 6 = 16. The values 0x7FF9 for ON_ERROR and 0xFFFF for
    // RESUME are not distances and give no target.
    const std::tuple<Op, Bytes, std::optional<uint16_t>> cases[] = {
        {Op::JUMP_B, {0xFF}, 258},
        {Op::JUMP_W, {0xFC, 0xFF}, 0},
        {Op::FOR_ENTER_I, {0, 0, 4, 0, 0xFE, 0, 6, 0}, 16},
        {Op::ON_ERROR, {0xFE, 0xFF}, 2},
        {Op::ON_ERROR, {0xF8, 0x7F}, 0x7FFC},
        {Op::ON_ERROR, {0xF9, 0x7F}, std::nullopt},
        {Op::RESUME, {2, 0}, 6},
        {Op::RESUME, {0xFF, 0xFF}, std::nullopt},
        {Op::PUSHI2, {2, 0}, std::nullopt},
    };
    for (const auto& [op, stored, target] : cases) {
        EXPECT_EQ(DecodeInstruction(Encoded(op, stored), 0)->target(), target) << OpcodeName(op);
    }

    // The 6 is the table's size in bytes, its own two included, which leaves room for two cases.
    // Each distance counts from the end of its own entry: the first ends at 6, and 6 + 2 = 8; the
    // second ends at 8, and 8 - 8 = 0.
    const Bytes table = Encoded(Op::ON_GOTO, {6, 0, 2, 0, 0xF8, 0xFF});
    const Instruction onGoto = *DecodeInstruction(table, 0);
    ASSERT_EQ(onGoto.caseCount(), 2u);
    EXPECT_EQ(onGoto.caseTarget(0), 8);
    EXPECT_EQ(onGoto.caseTarget(1), 0);
}

TEST(Instructions, AreMeasuredOrRefused) {
    // A length of 0 means refused. ON_GOTO's size must be even, at least 2 and within the code.
    // MAKE_LOCKLIST's size covers the whole instruction and is rounded up, so 5 also measures 6.
    const std::tuple<Op, Bytes, size_t> cases[] = {
        {Op::ON_GOTO, {2, 0}, 4},
        {Op::ON_GOTO, {4, 0, 0, 0}, 6},
        {Op::ON_GOTO, {0, 0}, 0},
        {Op::ON_GOTO, {3, 0, 0, 0}, 0},
        {Op::ON_GOTO, {6, 0, 0, 0}, 0},
        {Op::ON_GOTO, {2}, 0},
        {Op::MAKE_LOCKLIST, {6, 0, 1, 253}, 6},
        {Op::MAKE_LOCKLIST, {5, 0, 1, 253}, 6},
        {Op::MAKE_LOCKLIST, {0, 0}, 0},
        {Op::PUSHI4, {1, 2, 3}, 0},
        {Op{451}, {0, 0}, 0},
    };
    for (const auto& [op, stored, length] : cases) {
        EXPECT_EQ(InstructionLength(Encoded(op, stored), 0), length) << testing::PrintToString(Encoded(op, stored));
    }
}

TEST(Instructions, AreWalkedUpToTheFirstThatDoesNotDecode) {
    // Instructions of 3 and 6 bytes lead from 0 to 3 and 9. The FF FF after them is no opcode, so
    // the walk ends there and the valid bytes 2, 0 behind it are not reached.
    const Bytes code{8, 0, 7, 0x0C, 1, 4, 0, 0, 0, 2, 0, 0xFF, 0xFF, 2, 0};
    std::vector<uint32_t> offsets;
    for (const Instruction& instruction : Instructions(code)) offsets.push_back(instruction.offset);
    EXPECT_THAT(offsets, ElementsAre(0, 3, 9));
}

}  // namespace
}  // namespace kx
