// A host for tests of the host-product API: a window, a client, and a console that collects what scripts print.
#pragma once

#include <gtest/gtest.h>
#include <kx/host.h>

#include <functional>
#include <string>

#include "tests/support/scratch_folder.h"

namespace kx::test {

class ClientTest : public testing::Test {
protected:
    ClientTest() { start(); }
    ~ClientTest() override { end(); }

    /// Ends the client and starts another, as a new version of the host would.
    void restartAs(std::string version) {
        end();
        version_ = std::move(version);
        start();
    }

    ErrorRecord lastError() const {
        ErrorRecord error{};
        KXGETERRORINFO(client, &error);
        return error;
    }

    /// What a run prints, each line followed by "\n"; and then "error CODE@LINE" if it fails.
    std::string run(const std::string& path, const char* arguments = nullptr) {
        printed.clear();
        return outcome(KXRUN(client, path.c_str(), arguments, 0, 0));
    }
    std::string runText(std::string_view text) {
        printed.clear();
        return outcome(KXRUNBUFFER(client, text.data(), text.size()));
    }

    const ScratchFolder folder;
    HKXWINDOW window = 0;
    HKXCLIENT client = nullptr;
    std::string printed;
    std::function<void()> onPrint;
    std::function<MOXSTATUS(MOXSTATUS)> onStatement = [](MOXSTATUS code) { return code; };
    std::function<void(uint16_t code, intptr_t argument)> onMessage;

private:
    static inline ClientTest* current_ = nullptr;

    void start() {
        current_ = this;
        window = KXCREATEWINDOW(WindowProcedure, "Test host", 0);
        const auto statement = [](HKXCLIENT, intptr_t, MOXSTATUS code) { return current_->onStatement(code); };
        EXPECT_EQ(KXINITIATE(window, 0, statement, Console, nullptr, &client), 0);
    }

    void end() {
        EXPECT_EQ(KXTERMINATE(client, 0), 0);
        KXDESTROYWINDOW(window);
    }

    std::string outcome(bool succeeded) const {
        const ErrorRecord error = lastError();
        return succeeded ? printed : printed + "error " + std::to_string(error.code) + '@' + std::to_string(error.line);
    }

    static int16_t Console(const StringDescr* text, StringDescr*) {
        current_->printed.append(MOXDESCRTEXT(text), text->length).append("\n");
        if (current_->onPrint) current_->onPrint();
        return 0;
    }

    static intptr_t WindowProcedure(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) {
        if (code == KXM_GETCLIENTNAME && !current_->version_.empty()) {
            auto* names = reinterpret_cast<KXCLIENTNAMEBLOCK*>(argument);
            current_->version_.copy(names->version, sizeof names->version - 1);
            return 0;
        }
        if (current_->onMessage) current_->onMessage(code, argument);
        return DEFKXMPROC(window, message, code, argument);
    }

    std::string version_;
};

}  // namespace kx::test
