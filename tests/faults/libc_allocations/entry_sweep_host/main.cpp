// entry_sweep_host: calls every function that the library exports with no client made, once with memory enough and
// once with no memory at all, as a host does that asks what went wrong after KXINITIATE was refused. Run it with the
// failing allocator preloaded; without it, it exits 2.
//
// Each export is called in two ways: with every argument null or zero, and with every pointer to data given (to zeroed
// room) and every number 64. Handles, objects, routines and numbers of address size stay null both times, since no call
// could tell zeroed room from one of its own; the null client names the process's own client, and there is none. An
// export with "..." is called as such, with null pointers after its own parameters.
//
// Each call runs in a child process of its own, so that what one call makes (an instance, a heap, a window) is not
// there for the next: with memory, then with every allocation refused, then with memory again. It writes
// "name given with without again" for each export and way, where a result is a number, "done" for an export that
// returns nothing, or "signal-N" for a child that ended by a signal (14 when it hung). Then, in the process itself with
// no memory, what KXGETFUNCTIONPOINTERS gave, and last the text that KXGETERRORTEXT gives for error 7 with no client.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/core/exports/entries.h"

#include "tests/faults/libc_allocations/standard_output.h"

namespace {

/// Far longer than any of these calls takes; a child still in its call then is stuck.
constexpr unsigned kSecondsForACall = 10;

alignas(16) unsigned char room[4096];
bool isGiven = false;
void (*refuse)(int) = nullptr;

/// A pointer to a record that the caller fills in or hands over, rather than to something of the library's own.
template <class Pointee>
constexpr bool kIsData = !std::is_void_v<Pointee> && !std::is_function_v<Pointee> && requires {
    sizeof(Pointee);
}
&&!requires(Pointee & object) {
    object.table;
}
&&!std::is_pointer_v<Pointee>;

template <class Parameter>
Parameter ArgumentFor() {
    if constexpr (std::is_pointer_v<Parameter>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Parameter>>;
        if constexpr (kIsData<Pointee>) {
            return isGiven ? reinterpret_cast<Parameter>(room) : nullptr;
        } else {
            return nullptr;
        }
    } else if constexpr (std::is_same_v<Parameter, intptr_t> || std::is_same_v<Parameter, uintptr_t>) {
        return 0;  // An address or a window, as often as not.
    } else if constexpr (std::is_integral_v<Parameter> || std::is_enum_v<Parameter>) {
        return static_cast<Parameter>(isGiven ? 64 : 0);
    } else {
        return Parameter{};
    }
}

long AsNumber(const auto& result) {
    using Result = std::remove_cvref_t<decltype(result)>;
    if constexpr (std::is_integral_v<Result>) {
        return static_cast<long>(result);
    } else if constexpr (std::is_pointer_v<Result>) {
        return result != nullptr;
    } else if constexpr (std::is_same_v<Result, StringDescr>) {
        return result.length;
    } else {
        return result.type;  // A variant.
    }
}

/// Writes what one call gave to `descriptor`, without allocating.
template <class Result>
void WriteResult(int descriptor, auto&& call) {
    char text[32];
    int length = 0;
    if constexpr (std::is_void_v<Result>) {
        call();
        length = std::snprintf(text, sizeof text, "done");
    } else {
        const Result result = call();
        length = std::snprintf(text, sizeof text, "%ld", AsNumber(result));
    }
    if (length > 0 && write(descriptor, text, static_cast<size_t>(length)) < 0) _exit(3);
}

/// Makes the call in a child, with memory or without, and appends what it gave to `line`.
template <class Result>
void CallInChild(bool hasMemory, auto&& call, char* line, size_t size) {
    int result[2];
    if (pipe(result) != 0) _exit(3);
    const pid_t child = fork();
    if (child < 0) _exit(3);
    if (child == 0) {
        close(result[0]);
        alarm(kSecondsForACall);
        std::memset(room, 0, sizeof room);
        if (!hasMemory) refuse(1);
        WriteResult<Result>(result[1], call);
        _exit(0);
    }
    close(result[1]);
    char text[32] = {};
    size_t length = 0;
    for (ssize_t got = 0; length < sizeof text - 1; length += static_cast<size_t>(got)) {
        got = read(result[0], text + length, sizeof text - 1 - length);
        if (got <= 0) break;
    }
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) std::snprintf(text, sizeof text, "signal-%d", WTERMSIG(status));
    const size_t used = std::strlen(line);
    std::snprintf(line + used, size - used, " %s", text);
}

template <class Result>
void Sweep(const char* name, auto&& call) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %d", name, isGiven ? 1 : 0);
    for (const bool hasMemory : {true, false, true}) CallInChild<Result>(hasMemory, call, line, sizeof line);
    Write(line);
    Write("\n");
}

template <class Result, class... Parameters>
void Call(const char* name, Result (*entry)(Parameters...) noexcept) {
    Sweep<Result>(name, [entry] { return entry(ArgumentFor<Parameters>()...); });
}

template <class Result, class... Parameters>
void Call(const char* name, Result (*entry)(Parameters..., ...) noexcept) {
    Sweep<Result>(name, [entry] { return entry(ArgumentFor<Parameters>()..., nullptr, nullptr, nullptr, nullptr); });
}

}  // namespace

int main() {
    refuse = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations"));
    if (!refuse) return 2;
    // What a call does with memory stays in the folder it is run in: no display to show a box on, no settings of the
    // user's.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return 3;
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);

    for (const bool given : {false, true}) {
        isGiven = given;
#define KX_CALL_EXPORT(name, arity, failure) Call(#name, &::name);
        KX_EXPORTS(KX_CALL_EXPORT)
#undef KX_CALL_EXPORT
    }
    refuse(1);
    KXENTRYTABLE table;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "table %d\n", KXGETFUNCTIONPOINTERS(&table, sizeof table));
    if (length > 0) Write({line, static_cast<size_t>(length)});
    char text[128];
    const int16_t textLength = KXGETERRORTEXT(nullptr, 7, text, sizeof text);
    Write("text |");
    Write({text, static_cast<size_t>(textLength > 0 ? textLength : 0)});
    Write("|\n");
    refuse(0);
    return 0;
}
