// Modules of real scripts with one to four bytes changed at random. Each must be refused, or run to a status: through
// MOXRUN, and through KXRUN of a script file whose module is damaged, which compiles the text again where there is
// one. Each case runs in a child process, so that a crash fails the case that caused it and no other.
#include <gtest/gtest.h>
#include <kx/host.h>
#include <kx/modules.h>
#include <kx/storage.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
#include "engine/core/values/errors.h"
#include "tests/fuzz/real_scripts.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/support/locations.h"
#include "tests/support/module_assembler.h"
#include "tests/support/scratch_folder.h"

namespace kx::fuzz {
namespace {

constexpr uint32_t kSeed = 1013;
constexpr int kModulesPerScript = 30;
constexpr int kScriptFilesPerScript = 3;
constexpr const char* kOwnStream = "Binary Generic Client 0x040A";

/// Changes one to four bytes, each to another value.
std::string Damaged(const std::string& bytes, std::mt19937& random) {
    std::string damaged = bytes;
    while (damaged == bytes) {
        for (int changes = 1 + static_cast<int>(random() % 4); changes > 0; --changes) {
            const size_t at = random() % bytes.size();
            damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
        }
    }
    return damaged;
}

bool IsRefusal(MOXSTATUS status) {
    const Error error = ToError(status);
    return error == Error::BadModule || error == Error::FileSystem || error == Error::ModuleBaseTooLarge;
}

/// What `run` gives, from a child process; a crash fails the test.
int InChild(const std::function<int()>& run, const std::string& what) {
    const pid_t child = fork();
    if (child == 0) _exit(run());
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << what << " ends with signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Describe(const char* script, const std::string& damaged, const std::string& module) {
    std::string changes = script;
    for (size_t at = 0; at < module.size() && at < damaged.size(); ++at) {
        if (damaged[at] != module[at]) changes += " " + std::to_string(at);
    }
    return changes;
}

std::string Stream(const std::string& path, const char* name) {
    HKXSTORAGE storage = nullptr;
    std::string bytes;
    if (KXSTORAGEOPEN(path.c_str(), KX_STORAGE_READ, &storage) != 0) return bytes;
    const void* data = nullptr;
    size_t length = 0;
    if (KXSTORAGEREAD(storage, name, &data, &length) == 0) bytes.assign(static_cast<const char*>(data), length);
    KXSTORAGERELEASE(storage);
    return bytes;
}

bool Rewrite(const std::string& path, const std::string& module, bool keepsText) {
    HKXSTORAGE storage = nullptr;
    if (KXSTORAGEOPEN(path.c_str(), KX_STORAGE_UPDATE, &storage) != 0) return false;
    bool done = KXSTORAGEWRITE(storage, kOwnStream, module.data(), module.size()) == 0;
    if (!keepsText) done = done && KXSTORAGEREMOVE(storage, KX_SOURCE_STREAM) == 0;
    done = done && KXSTORAGECOMMIT(storage) == 0;
    KXSTORAGERELEASE(storage);
    return done;
}

TEST(DamagedModule, IsRefusedOrRunsToAStatus) {
    std::mt19937 random{kSeed};
    for (const char* script : kRealScripts) {
        std::string module;
        {
            SandboxedEngine engine;
            ASSERT_TRUE(engine.compile(test::ReadFile(test::SourcePath(script)))) << script;
            module = engine.moduleFile();
        }
        for (int n = 0; n < kModulesPerScript; ++n) {
            const std::string damaged = Damaged(module, random);
            const auto run = [&] {
                SandboxedEngine engine;
                engine.moduleFile() = damaged;
                return IsRefusal(engine.run()) ? 0 : 1;
            };
            EXPECT_EQ(InChild(run, Describe(script, damaged, module)), 0) << Describe(script, damaged, module);
        }
    }
}

/// Bytes as a script file keeps its module, and as a module file has them.
std::string Complemented(std::string bytes) {
    for (char& byte : bytes) byte = static_cast<char>(~byte);
    return bytes;
}

/// A module changed at one byte and sealed again, as a writer that got it wrong would leave it, which decodes but which
/// the verifier refuses.
std::string WrittenWrong(const std::string& module, std::mt19937& random) {
    for (;;) {
        std::string changed = module;
        const size_t at = random() % module.size();
        changed[at] = static_cast<char>(changed[at] ^ (1 + random() % 255));
        changed = test::ModuleAssembler::Resealed(std::move(changed));
        ModuleContents contents;
        const std::span bytes{reinterpret_cast<const uint8_t*>(changed.data()), changed.size()};
        if (!Failed(DecodeModule(bytes, contents)) && VerifyModule(contents)) return changed;
    }
}

/// Damaged as `damage` does it, each module of a script file is compiled again from the file's text, and the run goes
/// as it would have; without the text, it is refused.
void CheckScriptFilesDamagedBy(const std::function<std::string(const std::string&, std::mt19937&)>& damage) {
    const test::ScratchFolder folder;
    std::mt19937 random{kSeed};
    for (const char* script : kRealScripts) {
        SandboxedClient client;
        const std::string path = folder.write("script.kxs", test::ReadFile(test::SourcePath(script)));
        client.allow(path);
        ASSERT_TRUE(KXCOMPILE(client.get(), path.c_str(),
                              KX_COMPILE_CONVERT | KX_COMPILE_DECLARED_CALLS | KX_COMPILE_REQUIRE_DIM))
            << script << " " << [&] {
                   ErrorRecord error{};
                   KXGETERRORINFO(client.get(), &error);
                   return std::to_string(error.code) + " " + error.text;
               }();
        const std::string pristine = folder.read("script.kxs");
        const std::string module = Stream(path, kOwnStream);
        ASSERT_FALSE(module.empty()) << script;

        const auto outcome = [&] {
            const bool succeeded = KXRUN(client.get(), path.c_str(), "", 0, 0);
            ErrorRecord error{};
            KXGETERRORINFO(client.get(), &error);
            return std::pair{succeeded, MOXSTATUS{error.code}};
        };
        const auto expected = outcome();

        for (int n = 0; n < kScriptFilesPerScript; ++n) {
            const std::string damaged = damage(module, random);
            for (const bool keepsText : {true, false}) {
                folder.write("script.kxs", pristine);
                ASSERT_TRUE(Rewrite(path, damaged, keepsText));
                const auto run = [&]() -> int {
                    const auto [succeeded, code] = outcome();
                    if (keepsText) return succeeded == expected.first && code == expected.second ? 0 : 2;
                    return !succeeded && IsRefusal(code) ? 0 : 3;
                };
                EXPECT_EQ(InChild(run, Describe(script, damaged, module)), 0)
                    << Describe(script, damaged, module) << (keepsText ? "" : " without text");
                if (keepsText) {
                    EXPECT_EQ(Stream(path, kOwnStream), module) << script;
                }
            }
        }
    }
}

TEST(DamagedModule, OfAScriptFileIsCompiledAgainFromItsText) {
    CheckScriptFilesDamagedBy(Damaged);
}

TEST(DamagedModule, OfAScriptFileThatTheVerifierRefusesIsCompiledAgainFromItsText) {
    CheckScriptFilesDamagedBy([](const std::string& module, std::mt19937& random) {
        return Complemented(WrittenWrong(Complemented(module), random));
    });
}

/// A script file that another script calls into during its run is mended the same way: its module is compiled again
/// from its text whether it was damaged since it was written or written wrong, and is refused without the text.
TEST(DamagedModule, OfAScriptFileLoadedDuringARunIsCompiledAgainFromItsText) {
    const test::ScratchFolder folder;
    SandboxedClient client;
    const std::string library =
        folder.write("lib.kxs",
                     "Function Twice(n As Integer) As Long\nDim i As Integer, total As Long\nFor i = 1 To 2\n"
                     "total = total + n\nNext i\nTwice = total\nEnd Function\n");
    const std::string main = folder.write("main.kxs", "Declare Function Twice BasicLib \"" + library +
                                                          "\" (n As Integer) As Long\nSub Main\n"
                                                          "If Twice(21) <> 42 Then Error 5\nEnd Sub\n");
    client.allow(library);
    client.allow(main);
    ASSERT_TRUE(KXCOMPILE(client.get(), library.c_str(), KX_COMPILE_CONVERT));
    const std::string pristine = folder.read("lib.kxs");
    const std::string module = Stream(library, kOwnStream);
    ASSERT_FALSE(module.empty());

    std::mt19937 random{kSeed};
    const auto writtenWrong = [&] { return Complemented(WrittenWrong(Complemented(module), random)); };
    const auto damaged = [&] { return Damaged(module, random); };
    for (int n = 0; n < 40; ++n) {
        const std::string changed = n % 2 == 0 ? writtenWrong() : damaged();
        for (const bool keepsText : {true, false}) {
            folder.write("lib.kxs", pristine);
            ASSERT_TRUE(Rewrite(library, changed, keepsText));
            const auto run = [&]() -> int {
                const bool succeeded = KXRUN(client.get(), main.c_str(), "", 0, 0);
                ErrorRecord error{};
                KXGETERRORINFO(client.get(), &error);
                if (keepsText) return succeeded && error.code == 0 ? 0 : 2;
                return !succeeded && IsRefusal(error.code) ? 0 : 3;
            };
            EXPECT_EQ(InChild(run, Describe("lib", changed, module)), 0)
                << Describe("lib", changed, module) << (n % 2 == 0 ? " written wrong" : " damaged")
                << (keepsText ? "" : " without text");
        }
    }
}

}  // namespace
}  // namespace kx::fuzz
