// The variables that a thread can see, and where each of them lies.
#pragma once

#include <kx/debug.h>

#include <vector>

namespace kx {

class moxThread;

/// The arguments of MOXBEGINENUMVAROBJECT.
struct VariableQuery {
    HMOXMODULE module = 0;
    uint16_t flags = 0;
    int level = 0;
    void* object = nullptr;
};

/// The variables that the query chooses, in the order of the enumeration. Raises that call's failures.
std::vector<VarInfo> ListVariables(moxThread& thread, const VariableQuery& query);

}  // namespace kx
