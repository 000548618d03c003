/*
 * Starts an engine instance with the shape classes registered and one thread, and runs the
 * compiled workload on it, gathering the printed text in one string that all hosts share. A run
 * clears that string first, so it holds the latest run alone. After a run that fails, abandonRun
 * puts a new thread in place of the old one, on the same instance. CompileWorkload makes both
 * modules with a host of its own.
 */
#include "tests/faults/shapes_host.h"

#include <gtest/gtest.h>
#include <kx/engine.h>

#include "tests/embedding/shapes/shapes.h"
#include "tests/faults/workload.h"

namespace kx::test {

ShapesHost::ShapesHost() {
    // The lambda captures nothing, so it can reach the static `printed` but no member of this
    // host.
    const auto print = [](const StringDescr* text, StringDescr*) -> int16_t {
        printed.append(MOXDESCRTEXT(text), text->length).push_back('\n');
        return 0;
    };
    EXPECT_EQ(MOXINITIATE(&instance, 0), 0);
    EXPECT_EQ(MOXSETUSERIOCALLBACK(instance, print), 0);
    EXPECT_EQ(ShapesRegister(instance, 0), 0);
    EXPECT_EQ(MOXCREATETHREAD(instance, &thread), 0);
}

ShapesHost::~ShapesHost() {
    EXPECT_EQ(MOXTERMINATE(instance), 0);
}

MOXSTATUS ShapesHost::compile(const char* source, const char* module) const {
    const auto stopAtError = [](int16_t kind, MOXSTATUS code, int32_t, const char*, const char*) -> int16_t {
        return kind == MOX_MESSAGE_ERROR ? code : 0;
    };
    return MOXCOMPILE(instance, source, module, stopAtError, nullptr, "", nullptr);
}

MOXSTATUS ShapesHost::run() const {
    printed.clear();
    ErrorInfo error{.code = MOXRUN(thread, kWorkloadModule, "; done")};
    // MOX_UNTRAPPED says only that an error ended the run; the record replaces it with the error's
    // own code.
    if (error.code == MOX_UNTRAPPED) MOXGETERRORINFO(thread, &error, sizeof error);
    return error.code;
}

void ShapesHost::abandonRun() {
    EXPECT_EQ(MOXKILLTHREAD(thread), 0);
    EXPECT_EQ(MOXRESET(instance), 0);
    EXPECT_EQ(MOXUNLOADBYNAME(instance, kWorkloadModule), 0);
    EXPECT_EQ(MOXCREATETHREAD(instance, &thread), 0);
}

void CompileWorkload(const ScratchFolder& folder) {
    const ShapesHost host;
    folder.write(kWorkloadSource, kWorkload);
    folder.write("words.mox", kLibraryScript);
    ASSERT_EQ(host.compile(kWorkloadSource, kWorkloadModule), 0);
    ASSERT_EQ(host.compile("words.mox", "words.kxs"), 0);
}

}  // namespace kx::test
