// An engine for tests that start, stop and resume a script themselves, and give it routines to call.
#pragma once

#include <kx/modules.h>
#include <kx/registration.h>

#include <initializer_list>
#include <string>

#include "tests/support/engine_fixture.h"

namespace kx::test {

constexpr MOXTYPE kContext = MOX_TYPE_CONTEXT | MOX_TYPE_BYVAL;

constexpr MOXTYPE ByVal(MOXTYPE type) {
    return type | MOX_TYPE_BYVAL;
}

class RunningTest : public EngineTest {
protected:
    RunningTest() {
        current = this;
        trace.clear();
        // Note text: appends to the trace.
        define(
            "Note", {MOX_TYPE_NO_VALUE, ByVal(MOX_TYPE_STRING)}, +[](const char* text) { Trace(text); });
    }

    /// Registers a routine; the first type is its result's.
    template <class Routine>
    void define(const char* name, std::initializer_list<MOXTYPE> types, Routine* routine) {
        ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), MOX_PROC_ADDRESS, name, static_cast<int16_t>(types.size() - 1),
                                       types.begin(), MOX_PROC_ROUTINE(routine), 0),
                  0);
    }

    void build(std::string_view source, const char* module = kModuleFile) {
        ASSERT_EQ(compile(source, "", nullptr, module).summary(), "");
    }

    /// Compiles a script and runs its Main for as long as it will go.
    MOXSTATUS start(std::string_view source) {
        build(source);
        return MOXRUN(thread(), kModuleFile, "");
    }

    HMOXMODULE load(const char* file = kModuleFile) {
        HMOXMODULE module = 0;
        EXPECT_EQ(MOXLOAD(instance(), file, &module), 0);
        return module;
    }

    MOXSTATUS call(HMOXMODULE module, const char* name, std::initializer_list<void*> arguments = {}) {
        int16_t procedure = -1;
        EXPECT_EQ(MOXFINDPROC(instance(), module, name, &procedure), 0);
        return MOXCALLPROC(thread(), module, procedure, arguments.begin());
    }

    bool isLoaded(const char* name) {
        HMOXMODULE module = 0;
        return MOXFINDMODULE(instance(), name, &module) == 0;
    }

public:
    // For callbacks, which are plain functions.

    static HMOX Instance() { return current->instance(); }
    static HMOXTHREAD Thread() { return current->thread(); }

    static ThreadInfo Info() {
        ThreadInfo info{};
        EXPECT_EQ(MOXGETTHREADINFO(Thread(), &info, sizeof info), 0);
        return info;
    }

    static void Trace(const std::string& word) { trace += (trace.empty() ? "" : " ") + word; }

    static inline std::string trace;

private:
    static inline RunningTest* current = nullptr;
};

}  // namespace kx::test
