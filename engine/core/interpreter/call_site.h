// What the marshaller keeps for one place in a script that calls a native routine, from one call to the next.
#pragma once

namespace kx {

class CallSite {
public:
    virtual ~CallSite() = default;
};

}  // namespace kx
