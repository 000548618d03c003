// Execution contexts, error sinks, error texts and the host's value arrays.
#include <kx/hooks.h>
#include <kx/thread.h>

#include <functional>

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

// Every export that copies a text into a buffer of the host's size stops before a character that would not fit whole,
// as the text reads: a cut of UTF-8 never ends inside a sequence, and in Windows-1252 every byte is a character, though
// two of them happen to form one of UTF-8. Each text is copied at every size.
TEST_F(Contexts, TextsCopiedIntoAHostsBufferKeepWholeCharacters) {
    HMOXTHREAD thread = nullptr;
    ASSERT_EQ(MOXCREATETHREAD(&instance, &thread), 0);
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    const std::string looksLikeUtf8 = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC";

    struct Copy {
        const char* what;
        std::function<void()> set;
        bool readsAsUtf8;
        bool endsWithNul;                         ///< MOXGETCOMMANDLINE adds none.
        std::function<int(char*, int16_t)> copy;  ///< The length that it gives, or -1 for a call that gives a status.
        bool isOursAlone =
            true;  ///< Whether nothing but the engine writes to the buffer, and so nothing beyond the NUL.
    };
    const auto lastError = [&](char* buffer, int16_t size) {
        int16_t number = 0;
        return MOXGETINSTANCEERROR(&instance, &number, buffer, size);
    };
    const Copy copies[] = {
        {"last error in UTF-8",
         [&] { FormatInstanceError(instance, Error::FileNotFound, {mixed}, platform::ScriptEncoding::Utf8); }, true,
         true, lastError},
        {"last error in Windows-1252",
         [&] {
             FormatInstanceError(instance, Error::FileNotFound, {looksLikeUtf8}, platform::ScriptEncoding::Windows1252);
         },
         false, true, lastError},
        {"source path", [&] { MOXSETSOURCEPATH(&instance, ("/" + mixed + ";/" + mixed).c_str()); }, true, true,
         [&](char* buffer, int16_t size) { return MOXGETSOURCEPATH(&instance, buffer, size) == 0 ? -1 : -2; }},
        {"host's text that fills the buffer",
         [&] {
             // Whole characters, as many as the buffer holds, with no room left for the NUL.
             MOXSETRESOURCEROUTINE(&instance, [](HMOX, int16_t, char* buffer, int16_t size) -> int16_t {
                 std::string euros;
                 for (int i = 0; i < 12; ++i) euros += "\xE2\x82\xAC";
                 return static_cast<int16_t>(euros.copy(buffer, size / 3 * 3));
             });
         },
         true, true,
         [&](char* buffer, int16_t size) {
             int16_t number = -1016;
             return MOXGETINSTANCEERROR(&instance, &number, buffer, size);
         },
         false},
        {"command line", [&] { MOXSETCOMMANDLINE(thread, (mixed + " " + mixed).c_str()); }, true, false,
         [&](char* buffer, int16_t size) {
             return MOXGETCOMMANDLINE(thread, buffer, static_cast<uint16_t>(size)) == 0 ? -1 : -2;
         }},
    };
    for (const Copy& each : copies) {
        each.set();
        char whole[200] = {};
        each.copy(whole, sizeof whole);
        const std::string text = whole;
        ASSERT_GT(text.size(), 20u) << each.what;
        for (int16_t size = 0; size <= static_cast<int16_t>(text.size() + 2); ++size) {
            // The longest start that fits and does not end inside a sequence.
            const size_t room = each.endsWithNul ? std::max(size - 1, 0) : size;
            size_t fits = std::min(room, text.size());
            while (each.readsAsUtf8 && fits < text.size() && (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80)
                --fits;

            std::string buffer(210, '\x01');
            const int returned = each.copy(buffer.data(), size);
            const size_t written = buffer.find('\x01');
            if (size == 0 || !each.endsWithNul) {
                EXPECT_EQ(buffer.substr(0, written), text.substr(0, fits)) << each.what << " " << size;
                EXPECT_EQ(returned, returned == -1 ? -1 : 0) << each.what << " " << size;
                continue;
            }
            EXPECT_TRUE(written == fits + 1 || !each.isOursAlone) << each.what << " " << size;
            EXPECT_EQ(std::string(buffer.c_str()), text.substr(0, fits)) << each.what << " " << size;
            if (returned != -1) {
                EXPECT_EQ(returned, static_cast<int>(fits)) << each.what << " " << size;
            }
        }
    }
    MOXKILLTHREAD(thread);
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
