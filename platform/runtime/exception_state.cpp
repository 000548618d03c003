// The C++ runtime's record of the exceptions in flight on a thread, for a back end that carries its own copy of the
// runtime. The runtime keeps its record in thread-local data of the kind that the loader allocates when a thread first
// touches it, and the loader ends the process when it cannot; this record is of the kind that the loader places as it
// loads the back end, in room that it keeps for that, so that a load short of room fails as a load and the first
// exception needs nothing. The linker takes these two routines in place of the runtime's, which are never pulled in.
#include <cxxabi.h>

namespace __cxxabiv1 {

/// As the C++ ABI lays it out.
struct __cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

}  // namespace __cxxabiv1

namespace {

[[gnu::tls_model("initial-exec")]] constinit thread_local __cxxabiv1::__cxa_eh_globals exceptionState{};

}  // namespace

extern "C" __cxxabiv1::__cxa_eh_globals* __cxa_get_globals() noexcept {
    return &exceptionState;
}

extern "C" __cxxabiv1::__cxa_eh_globals* __cxa_get_globals_fast() noexcept {
    return &exceptionState;
}
