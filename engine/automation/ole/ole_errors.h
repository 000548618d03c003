// From the outcomes of automation calls to script errors. None of these replaces an error that is already pending.
#pragma once

#include <kx/automation.h>

#include <string>

#include "engine/core/values/context.h"

namespace kx::automation {

/// Posts an error with its standard text.
void RaiseOleError(Error code, Context& context);
void RaiseOleError(Error code, Context& context, TextId text);
/// With the text that a failure to create an object has, if it has one.
void RaiseOleError(Error code, Context& context, HRESULT outcome);

/// An EXCEPINFO that frees its strings.
struct Exception : EXCEPINFO {
    Exception() : EXCEPINFO{} {}
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ~Exception();
};

/// A late-bound call is a guess, which the walk of the member chain may follow with another.
enum class Binding { Early, Late };

/// Posts the error for what IDispatch's invoke answered, if that is one.
void DispInvokeRaise(Context& context, HRESULT outcome, Exception& exception, Binding binding);

}  // namespace kx::automation
