// Keeps the host's floating-point settings and the engine's apart. Scripts always compute rounding to nearest, with
// full precision and no traps; faults are found by testing results (arithmetic.h).
#pragma once

#include <cfenv>
#include <cstdint>
#include <optional>

#include "engine/core/values/errors.h"

namespace kx {

/// The sticky status flags, which a script's arithmetic must neither add to nor clear. The x87 unit and the SSE unit
/// each keep their own, and each gets its own back.
struct RaisedFlags {
#if defined(__x86_64__)
    uint16_t x87;
    uint32_t sse;
#else
    fexcept_t all;
#endif
};

/// The control words: rounding, precision, which exceptions trap, and on the SSE unit flushing to zero.
struct FpuMode {
#if defined(__x86_64__)
    uint16_t x87;
    uint32_t sse;  ///< MXCSR without its status flags
#else
    femode_t all;
#endif
};

struct FpuSettings {
    FpuMode mode;
    RaisedFlags raised;
};

/// The settings that were in force before the engine's.
struct FpuRecord {
    std::optional<FpuSettings> saved;
};

/// Installs the engine's settings.
void SetEngineFpuControl() noexcept;

/// Notes the current settings in `record`, and installs the engine's if asked to.
void SaveFpuControl(FpuRecord& record, bool install) noexcept;

/// Goes back to the noted settings, if there are any.
void RestoreFpuControl(const FpuRecord& record) noexcept;

/// The engine's settings for the length of a scope: a run, a compile, an export that computes.
class EngineFpuScope {
public:
    EngineFpuScope() noexcept { SaveFpuControl(host_, true); }
    EngineFpuScope(const EngineFpuScope&) = delete;
    EngineFpuScope& operator=(const EngineFpuScope&) = delete;
    ~EngineFpuScope() { RestoreFpuControl(host_); }

    const FpuRecord& host() const { return host_; }

private:
    FpuRecord host_;
};

/// Receives the error number of a floating-point fault that a host passes to MOXFLOATSIGNALHANDLER.
using FpErrorRoutine = void (*)(Error code);

/// Sets the routine and returns the one before. With none, the error is posted on the running thread.
FpErrorRoutine SetFpErrorRoutine(FpErrorRoutine routine) noexcept;

}  // namespace kx
