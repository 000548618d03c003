// The host's listeners for engine events, kept for each kind in the order of registration,
// and the map from declared calling conventions to those the marshaller knows.
#pragma once

#include <kx/hooks.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/symbols/proc_record.h"

namespace kx {

class MOXCONTEXT;

enum class CallbackKind : int16_t {
    ResolveName = MOX_CALLBACK_RESOLVE_NAME,
    CheckCall = MOX_CALLBACK_CHECK_CALL,
    ThreadCreated = MOX_CALLBACK_THREAD_CREATED,
    ModuleLoaded = MOX_CALLBACK_MODULE_LOADED,
    ModuleUnloading = MOX_CALLBACK_MODULE_UNLOADING,
};

class CallbackLists {
public:
    static constexpr int16_t kKindCount = 8;

    void add(CallbackKind kind, MOXPROC callback) { lists_[static_cast<size_t>(kind)].push_back(callback); }
    /// Walk it by index: a callback may register another.
    const std::vector<MOXPROC>& of(CallbackKind kind) const { return lists_[static_cast<size_t>(kind)]; }

private:
    std::array<std::vector<MOXPROC>, kKindCount> lists_;
};

/// Tells the listeners of a thread or module event, until one answers other than 0; gives that answer.
int16_t NotifyCallbacks(CallbackKind kind, MOXCONTEXT& context);

class ConventionMap {
public:
    /// The convention to call with for a declared one; a code outside the map stands for itself.
    uint16_t operator[](uint16_t declared) const { return declared < codes_.size() ? codes_[declared] : declared; }
    void set(uint16_t declared, uint16_t actual) { codes_[declared] = static_cast<uint8_t>(actual); }

private:
    std::array<uint8_t, convention::kCount> codes_{0,  1, 2, 3, 4, 5, 6, 7,  8, 9,  10, 11, 12, 13, 14,
                                                   15, 1, 2, 0, 3, 2, 9, 11, 8, 10, 11, 26, 27, 28, 29};
};

}  // namespace kx
