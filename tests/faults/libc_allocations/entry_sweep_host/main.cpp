// entry_sweep_host: calls every function that the library exports, with no memory at all and no client made, as a host
// does that asks what went wrong after KXINITIATE was refused. Run it with the failing allocator preloaded; without
// it, it exits 2.
//
// Each export is called twice: with every argument null or zero, and with every pointer to data given (to zeroed
// room) and every number 64. Handles, objects, routines and numbers of address size stay null both times, since no call
// could tell zeroed room from one of its own; the null client names the process's own client, and there is none. It
// writes "name result" for each call, then what KXGETFUNCTIONPOINTERS gave, and last the text that KXGETERRORTEXT gives
// for error 7 with no client.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/core/exports/entries.h"

#include "tests/faults/libc_allocations/standard_output.h"

namespace {

alignas(16) unsigned char room[4096];
bool isGiven = false;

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

template <class Result, class... Parameters>
void Call(const char* name, Result (*entry)(Parameters...) noexcept) {
    std::memset(room, 0, sizeof room);
    char line[96];
    int length = 0;
    if constexpr (std::is_void_v<Result>) {
        entry(ArgumentFor<Parameters>()...);
        length = std::snprintf(line, sizeof line, "%s done\n", name);
    } else {
        const Result result = entry(ArgumentFor<Parameters>()...);
        length = std::snprintf(line, sizeof line, "%s %ld\n", name, AsNumber(result));
    }
    if (length > 0) Write({line, static_cast<size_t>(length)});
}

/// An export with "..." is given only the parameters before it.
template <class Result, class... Parameters>
void Call(const char* name, Result (*entry)(Parameters..., ...) noexcept) {
    Call(name, reinterpret_cast<Result (*)(Parameters...) noexcept>(entry));
}

}  // namespace

int main() {
    const auto refuse = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations"));
    if (!refuse) return 2;
    refuse(1);
    for (const bool given : {false, true}) {
        isGiven = given;
#define KX_CALL_EXPORT(name, arity, failure) Call(#name, &::name);
        KX_EXPORTS(KX_CALL_EXPORT)
#undef KX_CALL_EXPORT
    }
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
