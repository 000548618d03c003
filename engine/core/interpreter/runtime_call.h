// The bracket around a call from a running script into the host's code, which expects its own floating-point
// settings and may run other scripts meanwhile.
#pragma once

#include <csetjmp>

namespace kx {

class moxThread;

/// Where MOXTHREADERROR jumps to under instance flag 0x200. No engine frame lies between it and the host's routine.
struct EscapePoint {
    moxThread* thread;
    std::jmp_buf buffer;
};

/// The escape point of the innermost call into the host; null if that call has none.
EscapePoint*& InnermostEscapePoint();

/// Installs the host's floating-point settings.
void BeginRuntimeCall(moxThread& thread);

/// Makes the thread current again, with the engine's settings.
void EndRuntimeCall(moxThread& thread);

/// Both, for the length of a scope. Nothing is done for a thread that is null or not running.
class RuntimeCall {
public:
    explicit RuntimeCall(moxThread* thread);
    explicit RuntimeCall(moxThread& thread) : RuntimeCall(&thread) {}
    RuntimeCall(const RuntimeCall&) = delete;
    RuntimeCall& operator=(const RuntimeCall&) = delete;
    ~RuntimeCall();

private:
    moxThread* thread_;
    EscapePoint* outerEscape_;
};

}  // namespace kx
