// Execution contexts, error sinks, error texts and the host's value arrays.
#include <kx/hooks.h>
#include <kx/thread.h>

#include "engine/core/instance/error_texts.h"
#include "engine/core/values/text_routines.h"
#include "tests/core/values/value_fixture.h"

namespace kx::test {
namespace {

class Contexts : public ValueFixture {
protected:
    MOXSTATUS query(int16_t number, void* data) { return ::MOXCONTEXT(context.handle(), number, data); }

    std::string errorText(int16_t number, int16_t size = 200) {
        char buffer[200] = "unset";
        const int16_t length = MOXGETINSTANCEERROR(&instance, &number, buffer, size);
        return std::to_string(number) + ":" + std::string(buffer, length);
    }
};

TEST_F(Contexts, AnswerOnlyWhatTheyHave) {
    HMOX owner = nullptr;
    EXPECT_EQ(query(MOX_CONTEXT_INSTANCE, &owner), 0);
    EXPECT_EQ(owner, &instance);
    intptr_t answer = 0;
    for (int16_t number : {1, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(query(number, &answer), -2451) << number;
    EXPECT_EQ(query(13, &answer), -2452);
    EXPECT_EQ(::MOXCONTEXT(nullptr, 0, &answer), -2463);
}

TEST_F(Contexts, AnErrorYieldsOnlyToOneOfAtLeastItsPriority) {
    int16_t code = 13;
    context.busy = true;
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR, &code), -2540);
    context.busy = false;
    std::string text(300, 'x');
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR_TEXT, text.data()), 0);
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR_CODE, &code), 0);
    EXPECT_EQ(context.pending.text.view(), text.substr(0, 127));

    PendingErrorRecord urgent{.code = 55, .text = "urgent", .priority = 5};
    PendingErrorRecord lesser{.code = 56, .priority = 4};
    EXPECT_EQ(query(MOX_CONTEXT_POST_ERROR, &urgent), 0);
    EXPECT_EQ(query(MOX_CONTEXT_POST_ERROR, &lesser), -2541);
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR, &code), -2541);
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR_TEXT, text.data()), -2541);
    EXPECT_EQ(query(MOX_CONTEXT_PENDING_ERROR, &code), 0);
    EXPECT_EQ(code, 55);

    context.raisePendingError();
    EXPECT_EQ(errorText(0), "55:urgent");
    EXPECT_EQ(query(MOX_CONTEXT_SET_ERROR, &code), 0);
}

TEST_F(Contexts, ASinkCountsErrorsButNotWarnings) {
    struct Recorder : moxErrorSink {
        Instance* owner() override { return nullptr; }
        void raise(Error, uint32_t) override {}
        void report(Error, std::string_view text) override { reports.emplace_back(text); }
        std::vector<std::string> reports;
    } sink;
    ReportSinkError(sink, ToError(-9002), {"x"}, platform::ScriptEncoding::Utf8);
    EXPECT_FALSE(sink.errorOccurred);
    ReportFirstSinkError(sink, ToError(-2335), {2, "Sub", "Go"}, platform::ScriptEncoding::Utf8);
    ReportFirstSinkError(sink, Error::Overflow, {}, platform::ScriptEncoding::Utf8);
    ClearSinkError(sink);
    ReportFirstSinkError(sink, ToError(12345), {}, platform::ScriptEncoding::Utf8);
    EXPECT_EQ(sink.reports, (std::vector<std::string>{"No DIM statement for variable 'x'",
                                                      "Type mismatch, parameter 2 in Sub 'Go'", "Internal error"}));
}

TEST_F(Contexts, ErrorTextsComeFromTheLastErrorThenTheTableThenTheCallback) {
    EXPECT_EQ(errorText(0), "0:");
    EXPECT_EQ(errorText(-1016), "-1016:Cannot find script by name");
    EXPECT_EQ(errorText(12345), "12345:");
    EXPECT_EQ(errorText(53), "53:File '' not found");
    FormatInstanceError(instance, Error::FileNotFound, {"a.kxs"}, platform::ScriptEncoding::Utf8);
    EXPECT_EQ(errorText(53), "53:File 'a.kxs' not found");
    EXPECT_EQ(errorText(0, 5), "53:File");

    MOXSETERRORTEXTCALLBACK(&instance, [](MOXSTATUS, char* buffer, int16_t size) -> int16_t {
        return CopyTextBounded(buffer, size, "callback", platform::kHostEncoding);
    });
    EXPECT_EQ(errorText(12345), "12345:callback");
    MOXSETRESOURCEROUTINE(&instance, [](HMOX, int16_t number, char* buffer, int16_t size) -> int16_t {
        return CopyTextBounded(buffer, size, number == 187 ? "no %s %s" : "", platform::kHostEncoding);
    });
    EXPECT_EQ(errorText(6), "6:callback");
    EXPECT_EQ(errorText(-1016), "-1016:no  ");
    FormatInstanceError(instance, ToError(-1016), {"script"}, platform::ScriptEncoding::Utf8);
    EXPECT_EQ(errorText(0), "-1016:no script ");
}

TEST_F(Contexts, InstancesAndThreadsCarryHostValues) {
    HMOXTHREAD thread = nullptr;
    ASSERT_EQ(MOXCREATETHREAD(&instance, &thread), 0);
    const std::pair<void*, int16_t> owners[] = {{HMOX{&instance}, 6}, {thread, 3}};
    for (const auto& [object, reserved] : owners) {
        intptr_t value = 1;
        EXPECT_EQ(MOXGETOBJLONG(object, 0, &value), -2497);
        EXPECT_EQ(MOXGETOBJLONG(object, -reserved, &value), 0);
        EXPECT_EQ(MOXGETOBJLONG(object, -reserved - 1, &value), -2497);
        EXPECT_EQ(MOXSETOBJLONGCOUNT(object, -1), -2497);

        EXPECT_EQ(MOXSETOBJLONGCOUNT(object, 2), 0);
        EXPECT_EQ(MOXSETOBJLONG(object, 1, INTPTR_MAX), 0);
        EXPECT_EQ(MOXSETOBJLONGCOUNT(object, 5), 0);
        EXPECT_EQ(MOXGETOBJLONGCOUNT(object), 5);
        MOXGETOBJLONG(object, 1, &value);
        EXPECT_EQ(value, INTPTR_MAX);
        MOXGETOBJLONG(object, 4, &value);
        EXPECT_EQ(value, 0);
    }
    MOXKILLTHREAD(thread);
}

}  // namespace
}  // namespace kx::test
