// Collects the compiler's messages and a script's output for the running test.
#include "tests/support/engine_fixture.h"

#include <kx/modules.h>

#include <utility>

namespace kx::test {
namespace {

// The plain callbacks take no value of the host's, and tests run one at a time.
std::vector<CompileMessage> messages;
// Filled by `NoteOutput` while a module runs. `runModule` clears it first and takes its contents
// at the end.
std::string printed;

int16_t NoteMessage(int16_t /*kind*/, MOXSTATUS code, int32_t line, const char* source, const char* text) {
    // The texts are copied into strings here, so the messages do not depend on the compiler's
    // buffers afterwards.
    messages.push_back({static_cast<uint16_t>(code), line, text, source});
    return 0;
}

int16_t NoteOutput(const StringDescr* text, StringDescr* /*reply*/) {
    printed.append(MOXDESCRTEXT(text), text->length).push_back('\n');
    return 0;
}

}  // namespace

std::string CompileOutcome::summary() const {
    std::string all;
    for (const CompileMessage& message : messages) {
        all += (all.empty() ? "" : " ") + std::to_string(message.code) + "@" + std::to_string(message.line);
    }
    return all;
}

// The instance comes first, as the callback and the thread belong to it. The destructor ends the
// instance alone and makes no separate call for the thread.
EngineTest::EngineTest() {
    EXPECT_EQ(MOXINITIATE(&instance_, 0), 0);
    EXPECT_EQ(MOXSETUSERIOCALLBACK(instance_, NoteOutput), 0);
    EXPECT_EQ(MOXCREATETHREAD(instance_, &thread_), 0);
}

EngineTest::~EngineTest() {
    EXPECT_EQ(MOXTERMINATE(instance_), 0);
}

CompileOutcome EngineTest::compile(std::string_view source, const char* options, MOXCOMPILEINITPROC onInit,
                                   const char* module) {
    // The file is written through `folder` but compiled by its bare name, so the scratch folder
    // has to be the current one.
    folder.write(kSourceFile, source);
    const MOXSTATUS status = MOXCOMPILE(instance_, kSourceFile, module, NoteMessage, nullptr, options, onInit);
    // Taking the messages leaves the list empty, or the next compilation would report them again.
    return {status, std::exchange(messages, {})};
}

std::string EngineTest::runModule(const char* module) {
    printed.clear();
    if (const MOXSTATUS status = MOXRUN(thread_, module, nullptr); status != 0) {
        ErrorInfo info{.code = status};
        // MOX_UNTRAPPED only says that the script failed; the error's number is kept by the thread
        // and must be read before the thread is killed. Any other status is reported as it is.
        if (status == MOX_UNTRAPPED) MOXGETERRORINFO(thread_, &info, sizeof info);
        printed += "error " + std::to_string(info.code) + "\n";
        // The stopped run would keep its thread and its module from the next one.
        EXPECT_EQ(MOXKILLTHREAD(thread_), 0);
        EXPECT_EQ(MOXCREATETHREAD(instance_, &thread_), 0);
        MOXUNLOADBYNAME(instance_, module);
    }
    return std::exchange(printed, {});
}

std::string EngineTest::run(std::string_view source, const char* options, MOXCOMPILEINITPROC onInit) {
    const CompileOutcome outcome = compile(source, options, onInit);
    // Warnings are dropped when the script compiles. A test that wants them calls `compile`
    // itself.
    if (outcome.status == 0) return runModule();
    std::string report = "compile result " + std::to_string(outcome.status) + "\n";
    for (const CompileMessage& message : outcome.messages) {
        report += std::to_string(message.code) + "@" + std::to_string(message.line) + " " + message.text + "\n";
    }
    return report;
}

std::string EngineTest::InMain(std::string_view statements) {
    return "Sub Main\n" + std::string{statements} + "\nEnd Sub\n";
}

}  // namespace kx::test
