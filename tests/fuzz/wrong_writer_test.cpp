// A writer that gets a module wrong: one byte of a procedure's code changed, and the file written again, checksum and
// all, so that only the verifier stands between the module and the interpreter. Each such module runs in a child
// process, with a statement budget, and the children that a signal ends are counted.
//
// Not every one can be refused: p-code has no types, and an opcode swapped for another of the same stack effect may
// still confuse a value with an address. So this measures rather than asserts. Run it by hand, with the constants
// raised, as
//     build/tests/fuzz_tests --gtest_also_run_disabled_tests --gtest_filter='WrongWriter.*'
// Each module that crashed is kept in build/wrong_writer/.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/modules/instruction.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/opcodes.h"
#include "engine/core/modules/verifier.h"
#include "tests/fuzz/real_scripts.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/support/locations.h"
#include "tests/support/module_assembler.h"
#include "tests/support/scratch_folder.h"

namespace kx::fuzz {
namespace {

constexpr int kRunsPerSeed = 10000;
constexpr uint32_t kSeeds[] = {1, 2, 3, 4};
/// A child that takes longer than this is counted as hanging.
constexpr unsigned kSecondsPerRun = 20;

struct Outcome {
    int runs = 0;
    int crashes = 0;
    int hangs = 0;
};

/// How the child that runs the module ends: 0 for a status, a signal's number, or -1 for a hang.
int RunInChild(const std::string& module) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(kSecondsPerRun);
        SandboxedEngine engine;
        engine.moduleFile() = module;
        engine.run();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) return 0;
    return WTERMSIG(status) == SIGALRM ? -1 : WTERMSIG(status);
}

/// Which part of which instruction of the code holds the byte at `at`: "the opcode of X", or "operand N of X".
std::string WhatChanged(Code code, size_t at) {
    for (const Instruction& instruction : Instructions(code)) {
        if (at >= instruction.next()) continue;
        const std::string name{OpcodeName(instruction.op)};
        const size_t within = at - instruction.offset;
        if (within < kOpcodeSize) return "the opcode of " + name;
        const OpcodeInfo& info = instruction.info();
        for (size_t i = 0; i < info.operandCount; ++i) {
            const Operand& operand = info.operands[i];
            if (within >= operand.position && within < operand.position + operand.width) {
                return "operand " + std::to_string(i) + " of " + name;
            }
        }
        return "the table of " + name;
    }
    return "no instruction";
}

Outcome Measure(uint32_t seed, const std::vector<ModuleContents>& modules) {
    std::mt19937 random{seed};
    Outcome outcome;
    for (int n = 0; n < kRunsPerSeed; ++n) {
        ModuleContents module = modules[static_cast<size_t>(n) % modules.size()];
        size_t codeBytes = 0;
        for (const ProcTableEntry& procedure : module.procedures) codeBytes += procedure.code.size();
        size_t at = random() % codeBytes;
        size_t index = 0;
        while (at >= module.procedures[index].code.size()) at -= module.procedures[index++].code.size();
        std::vector<uint8_t>& code = module.procedures[index].code;
        const uint8_t was = code[at];
        code[at] = static_cast<uint8_t>(was ^ (1 + random() % 255));
        const std::string file = test::ModuleAssembler::Encoded(module);
        const int ending = RunInChild(file);
        ++outcome.runs;
        if (ending == 0) continue;
        ++(ending > 0 ? outcome.crashes : outcome.hangs);
        // For `fuzzer --module FILE`, which says where.
        const std::filesystem::path kept = test::BuiltPath("wrong_writer");
        std::filesystem::create_directories(kept);
        WriteFile(kept / ("seed" + std::to_string(seed) + "-run" + std::to_string(n)), file);
        std::fprintf(stderr, "seed %u run %d: module %zu procedure %zu byte %zu %02x -> %02x (%s): %s\n", seed, n,
                     static_cast<size_t>(n) % modules.size(), index, at, was, code[at],
                     WhatChanged(modules[static_cast<size_t>(n) % modules.size()].procedures[index].code, at).c_str(),
                     ending > 0 ? strsignal(ending) : "hangs");
    }
    return outcome;
}

std::vector<ModuleContents> CompiledScripts() {
    std::vector<ModuleContents> modules;
    for (const char* script : kRealScripts) {
        SandboxedEngine engine;
        EXPECT_TRUE(engine.compile(test::ReadFile(test::SourcePath(script)))) << script;
        const std::string& file = engine.moduleFile();
        ModuleContents& contents = modules.emplace_back();
        EXPECT_EQ(DecodeModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, contents), Error::None);
    }
    return modules;
}

/// A jump table of no entries, with a length word that says so or one of 0, written over the code at every offset,
/// whatever the stack holds there: the verifier must come to an answer.
TEST(WrongWriter, AnEmptyJumpTableAnywhereIsVerified) {
    constexpr auto kOnGoto = static_cast<uint16_t>(Op::ON_GOTO);
    int refused = 0;
    int written = 0;
    for (const ModuleContents& pristine : CompiledScripts()) {
        ModuleContents module = pristine;
        for (const uint8_t length : {0, 2}) {
            const uint8_t table[] = {kOnGoto & 0xFF, kOnGoto >> 8, length, 0};
            for (size_t index = 0; index < module.procedures.size(); ++index) {
                std::vector<uint8_t>& code = module.procedures[index].code;
                for (size_t at = 0; at + sizeof table <= code.size(); ++at) {
                    const std::vector<uint8_t> was = code;
                    std::copy(std::begin(table), std::end(table), code.begin() + static_cast<ptrdiff_t>(at));
                    refused += VerifyModule(module).has_value();
                    ++written;
                    code = was;
                }
            }
        }
    }
    // Most land where they break the code; that all of them are refused says nothing.
    EXPECT_GT(refused, written / 2);
}

/// Every member of every record that the scripts declare, moved to every offset of its record: the verifier refuses the
/// module exactly where the member would overlap another or leave the record. The compiler packs members, so each
/// one's size is the distance to the next.
TEST(WrongWriter, AMemberMovedAnywhereIsRefusedWhereItOverlapsOrLeaves) {
    // The sanitizers verify some forty times slower: they see the same checks at every eighth offset.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kOffsetStep = 8;
#else
    constexpr int kOffsetStep = 1;
#endif
    int moves = 0;
    int refusals = 0;
    for (ModuleContents& module : CompiledScripts()) {
        const ModuleContents pristine = module;
        for (size_t index = 0; index < pristine.types.size(); ++index) {
            const TypeDescriptor& record = pristine.types[index];
            if (record.kind != TypeDescriptor::Kind::Record || record.members.entries.size() < 2) continue;
            const std::vector<VarEntry>& members = record.members.entries;
            std::vector<int> sizes;
            for (size_t m = 0; m < members.size(); ++m) {
                const int end = m + 1 < members.size() ? members[m + 1].offset : record.size;
                sizes.push_back(end - members[m].offset);
                ASSERT_GT(sizes.back(), 0) << record.name << " is not packed";
            }
            for (size_t m = 0; m < members.size(); ++m) {
                for (int offset = static_cast<int>(m) % kOffsetStep; offset <= record.size; offset += kOffsetStep) {
                    bool isWrong = offset + sizes[m] > record.size;
                    for (size_t other = 0; other < members.size(); ++other) {
                        const int start = members[other].offset, end = start + sizes[other];
                        isWrong = isWrong || (other != m && offset < end && start < offset + sizes[m]);
                    }
                    uint16_t& moved = module.types[index].members.entries[m].offset;
                    moved = static_cast<uint16_t>(offset);
                    const bool isRefused = VerifyModule(module).has_value();
                    moved = members[m].offset;
                    EXPECT_EQ(isRefused, isWrong) << record.name << " member " << m << " at " << offset;
                    ++moves;
                    refusals += isRefused;
                }
            }
        }
    }
    EXPECT_GT(moves, 100 / kOffsetStep);
    EXPECT_GT(refusals, moves / 2);
}

/// Every local array or String moved onto the descriptor slot of another local: refused, since the two would share a
/// value that each frees.
TEST(WrongWriter, TwoLocalsOnOneDescriptorSlotAreRefused) {
    int moves = 0;
    for (const ModuleContents& pristine : CompiledScripts()) {
        for (size_t index = 0; index < pristine.procedures.size(); ++index) {
            const std::vector<VarEntry>& locals = pristine.procedures[index].locals.entries;
            for (size_t one = 0; one < locals.size(); ++one) {
                for (size_t other = 0; other < locals.size(); ++other) {
                    const bool bothInSlots =
                        UsesDescriptorSlot(locals[one].type) && UsesDescriptorSlot(locals[other].type) &&
                        locals[one].has(storage_flag::kAutomatic) && locals[other].has(storage_flag::kAutomatic);
                    if (one == other || !bothInSlots) continue;
                    ModuleContents module = pristine;
                    module.procedures[index].locals.entries[one].offset = locals[other].offset;
                    EXPECT_TRUE(VerifyModule(module).has_value()) << "procedure " << index << " local " << one;
                    ++moves;
                }
            }
        }
    }
    EXPECT_GT(moves, 10);
}

/// Writes `value` over the operand of the instruction; false where it does not fit.
bool Overwrite(std::vector<uint8_t>& code, const Instruction& instruction, size_t index, int value) {
    const Operand& operand = instruction.info().operands[index];
    uint8_t* const at = &code[instruction.offset + operand.position];
    if (operand.width == 1) {
        if (value < (operand.isSigned() ? -128 : 0) || value > (operand.isSigned() ? 127 : 255)) return false;
        *at = static_cast<uint8_t>(value);
        return true;
    }
    if (value < (operand.isSigned() ? -32768 : 0) || value > (operand.isSigned() ? 32767 : 65535)) return false;
    const auto word = static_cast<uint16_t>(value);
    std::memcpy(at, &word, sizeof word);
    return true;
}

/// Every change of three kinds that the tables can tell, at every place where the scripts' modules have one:
/// a copy back through more levels of subscripts than an array has, a Next whose counter is another variable, and a
/// jump back to anything but a statement (some of each, drawn with a fixed seed), which would be a loop that the host
/// could not stop.
TEST(WrongWriter, EveryChangeThatTheTablesCanTellIsRefused) {
    std::mt19937 random{35};
    int copyBacks = 0, nexts = 0, jumps = 0;
    for (const ModuleContents& pristine : CompiledScripts()) {
        ModuleContents module = pristine;
        for (size_t index = 0; index < module.procedures.size(); ++index) {
            std::vector<uint8_t>& code = module.procedures[index].code;
            const std::vector<uint8_t> was = code;
            std::vector<Instruction> instructions;
            for (const Instruction& instruction : Instructions(was)) instructions.push_back(instruction);
            const auto refused = [&](const Instruction& instruction, size_t operand, int value) {
                if (!Overwrite(code, instruction, operand, value)) return true;
                const bool isRefused = VerifyModule(module).has_value();
                code = was;
                return isRefused;
            };
            for (size_t at = 0; at < instructions.size(); ++at) {
                const Instruction& instruction = instructions[at];
                const Op op = instruction.op;
                const OpcodeInfo& info = instruction.info();
                if (op == Op::OP_COPYBK_B || op == Op::OP_COPYBK_W) {
                    for (int levels = 2; levels < 256; ++levels) {
                        EXPECT_TRUE(refused(instruction, 0, levels))
                            << "procedure " << index << " at " << instruction.offset << " levels " << levels;
                    }
                    ++copyBacks;
                }
                if (op >= Op::FOR_NEXT_I && op <= Op::FOR_NEXT_V) {
                    for (int counter = -64; counter < 256; counter += 2) {
                        if (counter == instruction.operands[0]) continue;
                        EXPECT_TRUE(refused(instruction, 0, counter))
                            << "procedure " << index << " at " << instruction.offset << " counter " << counter;
                    }
                    ++nexts;
                }
                if (info.operandCount == 0 || info.operands[info.operandCount - 1].kind != OperandKind::Jump) continue;
                // The jump to itself, and some of the instructions before it.
                std::vector<size_t> targets{at};
                for (int n = 0; n < 8; ++n) targets.push_back(random() % (at + 1));
                for (const size_t target : targets) {
                    const Instruction& there = instructions[target];
                    if (IsStatement(there.op)) continue;
                    const int displacement = static_cast<int>(there.offset) - static_cast<int>(instruction.next());
                    EXPECT_TRUE(refused(instruction, info.operandCount - 1, displacement))
                        << "procedure " << index << " at " << instruction.offset << " back to " << there.offset;
                    ++jumps;
                }
            }
        }
    }
    std::printf("%d copy backs, %d Nexts, %d jumps back\n", copyBacks, nexts, jumps);
    EXPECT_GT(copyBacks, 4);
    EXPECT_GT(nexts, 10);
    EXPECT_GT(jumps, 500);
}

/// The same changes as a host meets them: the module is refused with -1013.
TEST(WrongWriter, AModuleWithALoopThatPassesNoStatementIsNotRun) {
    SandboxedEngine engine;
    ASSERT_TRUE(engine.compile("Sub Main\nDim n As Integer\nDo\nn = n + 1\nLoop\nEnd Sub\n"));
    ModuleContents module;
    const std::string& file = engine.moduleFile();
    ASSERT_EQ(DecodeModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, module), Error::None);
    std::vector<uint8_t>& code = module.procedures[0].code;
    const std::vector<uint8_t> was = code;
    std::optional<Instruction> loop;
    for (const Instruction& instruction : Instructions(was)) {
        if (instruction.op == Op::JUMP_W) loop = instruction;
    }
    ASSERT_TRUE(loop);
    ASSERT_TRUE(Overwrite(code, *loop, 0, -static_cast<int>(loop->bytes.size())));
    engine.moduleFile() = test::ModuleAssembler::Encoded(module);
    EXPECT_EQ(engine.run(), -1013);
}

TEST(WrongWriter, DISABLED_CrashesPerTenThousandRuns) {
    const std::vector<ModuleContents> modules = CompiledScripts();
    for (const uint32_t seed : kSeeds) {
        const Outcome outcome = Measure(seed, modules);
        std::printf("seed %u: %d crashes and %d hangs in %d runs, %.1f crashes per 10,000\n", seed, outcome.crashes,
                    outcome.hangs, outcome.runs, 10000.0 * outcome.crashes / outcome.runs);
    }
}

}  // namespace
}  // namespace kx::fuzz
