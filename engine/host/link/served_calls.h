// Everything that the editor can ask of its host. Each call is a plain function of the client, whose arguments and
// result cross the link by their types; its number there is its place in `ServedCalls`.
#pragma once

#include <kx/editor.h>

#include "engine/host/link/variable_views.h"
#include "engine/host/link/wire.h"

namespace kx::host {

// Declared but not defined here: these signatures take a client by reference, which needs no more
// than its name.
struct ClientRecord;

/// A status or a window procedure's result, and what comes with it.
template <class Value, class Status = MOXSTATUS>
struct Outcome {
    Status status = 0;
    Value value{};

    // The writer and the reader both walk this tuple in order, so the status crosses before the
    // value. A new member crosses only if it is named here.
    auto fields() { return std::tie(status, value); }
};

namespace served {

int16_t Compile(ClientRecord& client, const std::string& path, uint32_t options);
int16_t CompileBuffer(ClientRecord& client, const std::string& text, uint32_t options);
Outcome<ErrorRecord> GetErrorInfo(ClientRecord& client);
MOXSTATUS ResetErrorInfo(ClientRecord& client);
void MarkErrorReported(ClientRecord& client);

void SetWindow(ClientRecord& client, uintptr_t window);
void SetModal(ClientRecord& client, int16_t isModal);
int16_t IsAlive(ClientRecord& client);
HKXWINDOW GetWindow(ClientRecord& client);
std::string GetTitle(ClientRecord& client);
void Raise(ClientRecord& client);
// Declared beside `Raise` but listed last in `ServedCalls`, where its number is 31. The order of
// the declarations plays no part in the numbering, only the order of that list does.
void PlaceBehindEditor(ClientRecord& client);
std::string GetProductName(ClientRecord& client);
std::string GetBinaryVersion(ClientRecord& client);
std::string GetFullPathName(ClientRecord& client, const std::string& module);
Outcome<KXFONT, intptr_t> AdjustFont(ClientRecord& client, const KXFONT& font);
Outcome<KXPLACEMENT, intptr_t> AdjustPlacement(ClientRecord& client, const KXPLACEMENT& placement);
/// `code` is that of a message with a KXPATHBLOCK.
std::string AdjustPath(ClientRecord& client, uint16_t code, const std::string& path);

int16_t PostRun(ClientRecord& client, const std::string& path, const std::string& arguments, uint32_t flags);
void PostStop(ClientRecord& client);
int16_t ChangeRunState(ClientRecord& client, int16_t request);
Outcome<KXTHREADID> GetCurrentThread(ClientRecord& client);
Outcome<KXTHREADINFO> GetThreadInfo(ClientRecord& client, KXTHREADID thread);

Outcome<HMOXMODULE> LoadModule(ClientRecord& client, const std::string& path);
MOXSTATUS UnloadModule(ClientRecord& client, HMOXMODULE module);
Outcome<HMOXMODULE> FindModule(ClientRecord& client, const std::string& name);
Outcome<std::string> GetModuleName(ClientRecord& client, HMOXMODULE module);
MOXSTATUS SetBreakpoint(ClientRecord& client, int16_t slot, const BreakpointLocation& location, uint16_t flags);
Outcome<BreakpointLocation> GetBreakpoint(ClientRecord& client, int16_t slot);

Outcome<VariableViews> ListScopes(ClientRecord& client, uint16_t scopes);
Outcome<VariableViews> ListChildren(ClientRecord& client, const VariablePath& path);
Outcome<VariableViews> GetValues(ClientRecord& client, const std::vector<VariablePath>& paths);

}  // namespace served

// The position of a function in this pack is its number on the link. An entry put in the middle
// would shift the numbers of all that follow it, so both ends must be built from the same list.
template <auto... Functions>
struct CallList {
    // Wraps a function in a type of its own. Functions of different signatures cannot be compared
    // as pointers in one expression, but their tags can be compared as types.
    template <auto>
    struct Tag {};

    // Finds the first match, so `Compile` gives 0 and `GetErrorInfo` gives 2. In a constant
    // expression a function that is not in the list fails to compile, because the search would
    // read past the end of `matches`.
    template <auto Function>
    static constexpr uint16_t NumberOf() {
        constexpr bool matches[] = {std::is_same_v<Tag<Function>, Tag<Functions>>...};
        uint16_t number = 0;
        while (!matches[number]) ++number;
        return number;
    }
};

using ServedCalls =
    CallList<served::Compile, served::CompileBuffer, served::GetErrorInfo, served::ResetErrorInfo,
             served::MarkErrorReported, served::SetWindow, served::SetModal, served::IsAlive, served::GetWindow,
             served::GetTitle, served::Raise, served::GetProductName, served::GetBinaryVersion, served::GetFullPathName,
             served::AdjustFont, served::AdjustPlacement, served::AdjustPath, served::PostRun, served::PostStop,
             served::ChangeRunState, served::GetCurrentThread, served::GetThreadInfo, served::LoadModule,
             served::UnloadModule, served::FindModule, served::GetModuleName, served::SetBreakpoint,
             served::GetBreakpoint, served::ListScopes, served::ListChildren, served::GetValues,
             served::PlaceBehindEditor>;

// Left undefined, so that a function whose first parameter is not a `ClientRecord&` has no
// signature and cannot compile as a call.
template <class Function>
struct CallSignature;

// The client is left out of `Arguments` because it does not cross the link. Decay turns `const
// std::string&` into `std::string`, so the tuple owns what is decoded into it.
template <class R, class... Parameters>
struct CallSignature<R (*)(ClientRecord&, Parameters...)> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<Parameters>...>;
};

template <auto Function>
using ResultOf = typename CallSignature<decltype(Function)>::Result;
// `SetBreakpoint` gives a tuple of `int16_t`, `BreakpointLocation` and `uint16_t`, which crosses
// in that order. Changing a parameter's type changes the payload.
template <auto Function>
using ArgumentsOf = typename CallSignature<decltype(Function)>::Arguments;

/// Makes a call and gives the payload of its reply; nothing for an unknown number or malformed arguments.
std::optional<std::string> ServeCall(ClientRecord& client, uint16_t number, std::string_view payload);

}  // namespace kx::host
