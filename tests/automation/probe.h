// An IDispatch in the test's own process, which writes down how it is called and answers as the test tells it to.
#pragma once

#include <kx/automation.h>

#include <functional>
#include <string>

namespace kx::test {

struct Probe : IDispatch {
    Probe();

    /// Registers `name` as a function that gives the probe as an object of that type.
    void offer(HMOX instance, const char* name, MOXTYPE type);

    /// "member:kinds(arguments, last first)" for each call, with a "?" if it wants a result, and "name " for each
    /// name that is asked for. A name's number is its length.
    std::string log;
    std::function<HRESULT(const DISPPARAMS&, VARIANT*, EXCEPINFO&)> answer;
    uint32_t references = 0;
};

}  // namespace kx::test
