// api_host: a host of its own that goes through the engine calls and then the host calls, as a host that meets a
// lack of memory anywhere would. Run it with the failing allocator preloaded, in a folder that holds script.bas, the
// script file script.kxs made from it, and fresh.kxs, the same without its module.
//
// It writes one line for each call, "name result", where the result is a status, or a text between bars; then what the
// scripts print, and last how many objects of its class are still alive, which is 0 unless one was lost. A call that
// fails is not followed by those that need what it would have made. Its exit status is 0 unless a call gave something
// that it should never give (a handle with a failure, or none with success).
#include <kx/engine.h>
#include <kx/host.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "tests/faults/libc_allocations/standard_output.h"

namespace {

bool isConsistent = true;

void Note(const char* call, long result) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %ld\n", call, result);
    if (length > 0) Write({line, static_cast<size_t>(length)});
}

void NoteText(const char* call, const char* text) {
    Write(call);
    Write(" |");
    Write(text);
    Write("|\n");
}

/// Notes a status and says whether it is success.
bool Succeeds(const char* call, MOXSTATUS status) {
    Note(call, status);
    return status == 0;
}

/// An object of the host's class, which goes when its last reference does.
struct Counter {
    int references = 1;
    int32_t value = 0;
};

int countersAlive = 0;

/// Fails as a special member does, by posting the error on the context.
void* NewCounter(MOX_HCONTEXT context) {
    auto* const counter = new (std::nothrow) Counter;
    if (counter) {
        ++countersAlive;
    } else {
        int16_t outOfMemory = 7;
        MOXCONTEXT(context, MOX_CONTEXT_SET_ERROR, &outOfMemory);
    }
    return counter;
}

void AddRef(Counter* counter, MOX_HCONTEXT) {
    ++counter->references;
}

void DecRef(Counter* counter, MOX_HCONTEXT) {
    if (--counter->references != 0) return;
    delete counter;
    --countersAlive;
}

int32_t Add(Counter* counter, int32_t amount) {
    return counter->value += amount;
}

constexpr HostMethodEntry Special(const char* name, auto routine) {
    return {.name = name,
            .convention = MOX_CONVENTION_SPECIAL,
            .invokeKind = MOX_INVOKE_METHOD,
            .resultType = MOX_TYPE_NO_VALUE,
            .routineKind = MOX_ROUTINE_ADDRESS,
            .routine = reinterpret_cast<MOXPROC>(routine)};
}

constexpr HostParameterEntry kAmount[] = {{.type = MOX_TYPE_LONG | MOX_TYPE_BYVAL}};
const HostMethodEntry kCounterMembers[] = {Special("_new", NewCounter),
                                           Special("_addRef", AddRef),
                                           Special("_decRef", DecRef),
                                           {.name = "Add",
                                            .parameters = kAmount,
                                            .parameterCount = 1,
                                            .invokeKind = MOX_INVOKE_METHOD,
                                            .resultType = MOX_TYPE_LONG,
                                            .routineKind = MOX_ROUTINE_ADDRESS,
                                            .routine = reinterpret_cast<MOXPROC>(Add)}};

int16_t Console(const StringDescr* text, StringDescr*) {
    Write({MOXDESCRTEXT(text), text->length});
    Write("\n");
    return 0;
}

int16_t OnMessage(int16_t kind, MOXSTATUS code, int32_t, const char*, const char*) {
    Note(kind == MOX_MESSAGE_ERROR ? "compile-error" : "compile-warning", code);
    return 0;
}

void ErrorTexts(const char* plainCall, const char* lastCall) {
    char text[128];
    MOXGETPLAINERRORTEXT(53, text, sizeof text);
    NoteText(plainCall, text);
    int16_t number = 0;
    MOXGETERRORTEXT(&number, text, sizeof text);
    Note(lastCall, number);
}

/// Runs the module's Main; a run that stopped on an error is described, and halted so that the thread is idle again.
void Run(HMOXTHREAD thread, const char* call, const char* commandLine, const char* path = "script.mox") {
    const MOXSTATUS status = MOXRUN(thread, path, commandLine);
    Note(call, status);
    if (status != MOX_UNTRAPPED) return;
    ErrorInfo error{};
    if (Succeeds("MOXGETERRORINFO", MOXGETERRORINFO(thread, &error, sizeof error))) Note("error-code", error.code);
    Note("MOXTHREADHALT", MOXTHREADHALT(thread));
}

void ThroughTheEngine() {
    HMOX instance = nullptr;
    const MOXSTATUS started = MOXINITIATEEX(&instance, 0, 2);
    Note("MOXINITIATEEX", started);
    if ((started == 0) != (instance != nullptr)) isConsistent = false;
    if (started != 0) return;

    HMOXTHREAD thread = nullptr;
    if (Succeeds("MOXSETUSERIOCALLBACK", MOXSETUSERIOCALLBACK(instance, Console)) &&
        Succeeds("MOXCREATETHREAD", MOXCREATETHREAD(instance, &thread)) &&
        Succeeds("MOXCOMPILE", MOXCOMPILE(instance, "script.bas", "script.mox", OnMessage, nullptr, "-O", nullptr))) {
        HMOXMODULE module = 0;
        if (Succeeds("MOXLOAD", MOXLOAD(instance, "script.mox", &module)))
            Note("MOXUNLOAD", MOXUNLOAD(instance, module));
        Run(thread, "MOXRUN", "a b");
        // A run that ends on an error of its own goes through the unwinder.
        Run(thread, "MOXRUN-error", "fail");
    }
    // Objects that a statement makes are the engine's to give back, even when the statement fails.
    MOXSTATUS members = 0;
    const MOXTYPE counter = MOXREGISTERCLASS(instance, "Counter", 1, 0, 0, nullptr, std::size(kCounterMembers),
                                             kCounterMembers, nullptr, nullptr, MOX_CLASS_NEW, nullptr, &members);
    Note("MOXREGISTERCLASS", MOX_TYPE_CODE(counter) == MOX_TYPE_FAILURE ? MOX_TYPE_NUMBER(counter) : members);
    if (thread && MOX_TYPE_CODE(counter) != MOX_TYPE_FAILURE && members == 0 &&
        Succeeds("MOXCOMPILE-objects",
                 MOXCOMPILE(instance, "objects.bas", "objects.mox", OnMessage, nullptr, nullptr, nullptr))) {
        Run(thread, "MOXRUN-objects", nullptr, "objects.mox");
    }
    ErrorTexts("MOXGETPLAINERRORTEXT", "MOXGETERRORTEXT");
    Note("MOXTERMINATE", MOXTERMINATE(instance));
}

intptr_t WindowProcedure(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) {
    return DEFKXMPROC(window, message, code, argument);
}

bool isStepping = false;

/// While `isStepping`, takes the run one statement at a time, as a debugger does, so that each statement asks where
/// the thread is.
MOXSTATUS OnStatement(HKXCLIENT client, intptr_t, MOXSTATUS code) {
    if (isStepping && KXRUNSTATE(client, KXRS_QUERY) == KXRS_PAUSED) KXRUNSTATE(client, KXRS_STEPINTO);
    return code;
}

constexpr std::string_view kBufferScript = "Sub Main\n    Print \"ABC buffer\"\nEnd Sub\n";

/// Notes what a compile or a run gave, and the error it left.
void NoteOutcome(HKXCLIENT client, const char* call, int16_t succeeded) {
    Note(call, succeeded);
    ErrorRecord error{};
    if (KXGETERRORINFO(client, &error) == 0) Note("error-code", error.code);
}

void ThroughTheHost() {
    const HKXWINDOW window = KXCREATEWINDOW(WindowProcedure, "api_host", 0);
    Note("KXCREATEWINDOW", window != 0);
    if (!window) return;

    HKXCLIENT client = nullptr;
    if (Succeeds("KXINITIATE", KXINITIATE(window, 0, OnStatement, Console, nullptr, &client))) {
        // A script file without a module for this host has it written back by the run.
        NoteOutcome(client, "KXRUN-fresh", KXRUN(client, "fresh.kxs", "e f", 0, 0));
        NoteOutcome(client, "KXCOMPILE", KXCOMPILE(client, "script.kxs", 0));
        NoteOutcome(client, "KXRUN", KXRUN(client, "script.kxs", "c d", 0, 0));
        NoteOutcome(client, "KXRUN-error", KXRUN(client, "script.kxs", "fail", 0, 0));
        // Each of these begins with the error of the run before it in the record.
        const auto length = static_cast<uint32_t>(kBufferScript.size());
        NoteOutcome(client, "KXCOMPILEBUFFER", KXCOMPILEBUFFER(client, kBufferScript.data(), length, 0));
        NoteOutcome(client, "KXRUN-error", KXRUN(client, "script.kxs", "fail", 0, 0));
        NoteOutcome(client, "KXRUNBUFFER", KXRUNBUFFER(client, kBufferScript.data(), length));
        isStepping = true;
        NoteOutcome(client, "KXRUN-stepped", KXRUN(client, "script.kxs", "e f", 0, KX_RUN_PAUSED));
        isStepping = false;
        char text[128];
        KXGETERRORTEXT(client, 53, text, sizeof text);
        NoteText("KXGETERRORTEXT", text);
        Note("KXTERMINATE", KXTERMINATE(client, 0));
    }
    Note("KXDESTROYWINDOW", KXDESTROYWINDOW(window));
}

}  // namespace

int main() {
    ThroughTheEngine();
    ThroughTheHost();
    Note("counters-alive", countersAlive);
    return isConsistent ? 0 : 1;
}
