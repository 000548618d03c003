// The one way up: what the core needs of the runtime library and of automation. The library entry fills it in.
// A method that is not overridden behaves like an engine without that feature.
#pragma once

#include <kx/invoke.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/interpreter/builtin_call.h"
#include "engine/core/interpreter/call_site.h"
#include "engine/core/values/errors.h"

struct StringDescr;

namespace kx {

class Instance;
struct Variant;

class Services {
public:
    /// The library is starting.
    virtual void startLibrary() {}

    // What a new instance gets after its builtins, in this order. A failure ends its creation, except that of SQL.
    // The core has looked at the switch texts of the clipboard, DDE and SQL.

    virtual Error setUpAutomation(Instance&) { return Error::None; }
    virtual Error setUpClipboard(Instance&) { return Error::None; }
    virtual Error setUpDde(Instance&) { return Error::None; }
    virtual Error setUpSql(Instance&) { return Error::None; }
    virtual Error setUpCallBackClass(Instance&) { return Error::None; }
    virtual void installLibraryHooks(Instance&) {}

    /// The handler of every builtin, at the index of its id.
    virtual std::span<const BuiltinThunk> builtinHandlers() { return {}; }
    /// Whether each builtin, at the index of its id, reads its Variant arguments only while it runs, as text or as
    /// Null, and so takes lent text (Variant::ofLentText) for them.
    virtual std::span<const bool> builtinsTakingLentText() { return {}; }
    /// What a call of each builtin, at the index of its id, can reach: where it keeps text, a String's text that is
    /// lent to a later builtin stays as it was over its call.
    virtual std::span<const BuiltinReach> builtinReaches() { return {}; }

    /// Calls a native routine on the record's thread; `site` is the marshaller's to keep for that place in the code.
    virtual void invoke(const InvokeRecord&, std::unique_ptr<CallSite>& /*site*/) {}

    /// The serial of a date or time text, in the user's date order or in the fixed order of data files.
    virtual std::optional<double> parseDateText(std::string_view, bool /*fixedOrder*/) { return std::nullopt; }
    /// A date as Format shows it when it is given no format.
    virtual std::string dateText(double /*serial*/) { return {}; }
    /// Overrides the user's date order for the whole process, until the international settings are read again.
    virtual void setDateOrder(bool /*yearFirst*/, bool /*monthBeforeDay*/) {}
    virtual void readInternationalSettings() {}

    // The pieces of a Get or Put statement, and its end. They raise on the thread. Bit 0 of a string's flags asks
    // for its length in a Binary file too.

    virtual void getBytes(moxThread&, int16_t /*channel*/, std::span<char>) {}
    virtual void getString(moxThread&, int16_t /*channel*/, StringDescr&, uint16_t /*flags*/) {}
    virtual void getVariant(moxThread&, int16_t /*channel*/, Variant&) {}
    virtual void endGet(moxThread&, int16_t /*channel*/) {}
    virtual void putBytes(moxThread&, int16_t /*channel*/, std::span<const char>) {}
    virtual void putString(moxThread&, int16_t /*channel*/, const StringDescr&, uint16_t /*flags*/) {}
    virtual void putVariant(moxThread&, int16_t /*channel*/, const Variant&) {}
    virtual void endPut(moxThread&, int16_t /*channel*/) {}

    /// The loader has refused the module that it read through the instance's file-system hooks. The layer that put them
    /// in may make the module again from the script's text for `read`, which reads it once more, and gives what that
    /// gives; else the refusal stands.
    virtual Error readRefusedModuleAgain(Instance&, const std::function<Error()>& /*read*/) { return Error::BadModule; }

    /// Frees the description that the handle in a dialog variable names.
    virtual void freeDialogDescription(uint32_t /*handle*/) {}

    /// Closes the file channels of the instance's scripts, ignoring errors.
    virtual void closeAllFiles(Instance&) {}
    /// The instance is ending, perhaps half set up. Its threads, modules and Globals are gone; its classes are not.
    virtual void shutDown(Instance&) {}

protected:
    ~Services() = default;
};

/// Those given to InitDllInstance.
Services& UpperLayers();

}  // namespace kx
