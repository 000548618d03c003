// Calls of the members through which the engine creates, converts and reaches into objects.
#pragma once

#include <utility>

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"

namespace kx::interpreter {

/// The bracket around a call of a class's special member, during which the context names that class.
class MemberCall {
public:
    MemberCall(moxThread& thread, uint16_t classNumber)
        : thread_{thread}, outerClass_{std::exchange(thread.machine.dynamicClass, classNumber)}, call_{thread} {}
    MemberCall(const MemberCall&) = delete;
    MemberCall& operator=(const MemberCall&) = delete;
    ~MemberCall() { thread_.machine.dynamicClass = outerClass_; }

private:
    moxThread& thread_;
    uint16_t outerClass_;
    RuntimeCall call_;
};

}  // namespace kx::interpreter
