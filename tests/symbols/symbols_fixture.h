// An instance with nothing registered, a stand-in for a compile, and short ways to write member entries.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::test {

inline void Nothing() {}

inline HostMethodEntry Method(const char* name, std::span<const HostParameterEntry> parameters = {},
                              MOXTYPE result = MOX_TYPE_NO_VALUE) {
    HostMethodEntry entry{};
    entry.name = name;
    entry.parameters = parameters.data();
    entry.parameterCount = static_cast<int16_t>(parameters.size());
    entry.invokeKind = MOX_INVOKE_METHOD;
    entry.resultType = result;
    entry.routineKind = MOX_ROUTINE_ADDRESS;
    entry.routine = Nothing;
    return entry;
}

template <class Routine>
HostMethodEntry Special(const char* name, Routine routine) {
    HostMethodEntry entry = Method(name);
    entry.convention = MOX_CONVENTION_SPECIAL;
    entry.routine = reinterpret_cast<MOXPROC>(routine);
    return entry;
}

inline HostParameterEntry Parameter(const char* name, MOXTYPE type) {
    return {name, type, {}};
}

inline Error ErrorOf(MOXTYPE type) {
    return MOX_TYPE_CODE(type) == MOX_TYPE_FAILURE ? ToError(static_cast<int16_t>(MOX_TYPE_NUMBER(type))) : Error::None;
}

class Compile final : public ActiveCompile {
public:
    explicit Compile(Instance& instance) : instance_(instance) { instance.compile = this; }
    ~Compile() {
        ClearModuleSymbols(instance_);
        instance_.compile = nullptr;
    }

    void AddReferencedSymbol(moxClassSymbol& symbol) override { referenced.push_back(symbol.name()); }

    std::vector<std::string> referenced;

private:
    Instance& instance_;
};

class SymbolsTest : public testing::Test {
protected:
    SymbolsTest() { calls.clear(); }

    MOXTYPE tryClass(const char* name, MOXTYPE base = 0, uint16_t flags = 0, MOXMEMBERPROC onMember = nullptr) {
        return MOXREGISTERCLASS(&instance, name, 0, 0, base != 0, &base, 0, nullptr, onMember, nullptr, flags, nullptr,
                                nullptr);
    }
    moxClassSymbol& addClass(const char* name, const moxClassSymbol* base = nullptr, uint16_t flags = 0,
                             MOXMEMBERPROC onMember = nullptr) {
        return *ClassByNumber(instance, MOX_TYPE_NUMBER(tryClass(name, base ? base->type.bits() : 0, flags, onMember)));
    }
    Error add(MOXTYPE owner, const HostMethodEntry& entry) {
        return ToError(MOXREGISTERMETHOD(&instance, owner, 1, &entry, nullptr));
    }
    Error add(const moxClassSymbol& owner, const HostMethodEntry& entry) { return add(owner.type.bits(), entry); }

    static HMOX InstanceOf(MOX_HCONTEXT context) { return Context::fromHandle(context)->instance(); }

    /// What the test's callbacks have seen.
    static inline std::vector<std::string> calls;

    Instance instance;
};

}  // namespace kx::test
