// One import of type information: reading it, mapping its types to the engine's, and the log.
#pragma once

#include <kx/type_info.h>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/automation/ole/interfaces.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/message_format.h"
#include "engine/core/values/type_handle.h"

namespace kx {
class Instance;
}

namespace kx::automation {

/// Appends a line to the log of imports, if that can be written.
void LogImport(std::string_view line);

class moxRegContext {
public:
    moxRegContext(Instance& owner, ITypeInfo& imported, uint16_t importFlags)
        : instance{owner}, type{imported}, flags{importFlags} {}

    bool has(uint16_t flag) const { return (flags & flag) != 0; }

    // Each gives nothing, or null, when the type information fails.

    const char* typeName() const;
    std::optional<TYPEATTR> attributes() const { return read<TYPEATTR>(&ITypeInfoTable::getTypeAttr); }
    std::optional<FUNCDESC> function(uint16_t index) const {
        return read<FUNCDESC>(&ITypeInfoTable::getFuncDesc, index);
    }
    std::optional<VARDESC> variable(uint16_t index) const { return read<VARDESC>(&ITypeInfoTable::getVarDesc, index); }
    /// A member's name, and then as many of its parameters' as there are.
    std::vector<const char*> names(DISPID member) const;
    const char* memberName(DISPID member) const;
    Reference<ITypeInfo> referencedType(uint32_t reference) const;

    /// The engine's type for a described one, whose interfaces are imported on the way. A failure if there is none.
    TypeHandle TypeDescToEngineType(const TYPEDESC& description) const;

    /// Logs a numbered message if the host wants them.
    void log(TextId message, std::initializer_list<MessageArgument> arguments) const;
    /// The same for a failure, which it gives back.
    Error report(Error failure, std::initializer_list<MessageArgument> arguments = {}) const;

    Instance& instance;
    ITypeInfo& type;
    const uint16_t flags;

private:
    template <class Description, class Function, class... Arguments>
    std::optional<Description> read(Function function, Arguments... arguments) const {
        Description description{};
        if (Call(&type, function, arguments..., &description) < 0) return std::nullopt;
        return description;
    }

    TypeHandle mapType(const TYPEDESC& description, int& depth) const;
    TypeHandle mapPointer(const TYPEDESC& pointer, int& depth) const;
    TypeHandle mapUserDefinedType(uint32_t reference) const;
};

constexpr bool IsKnownConvention(int16_t convention) {
    return convention == CC_CDECL || convention == CC_PASCAL || convention == CC_STDCALL;
}

}  // namespace kx::automation
