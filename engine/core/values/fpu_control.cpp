// Switching the floating-point settings, and the exported fault handler.
#include "engine/core/values/fpu_control.h"

#include <kx/context.h>

#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/thread.h"

namespace kx {

namespace {

FpErrorRoutine errorRoutine = nullptr;

#if defined(__x86_64__)
/// Invalid operation, denormal operand, zero divide, overflow, underflow and precision, in both units; then the x87
/// unit's stack fault and error summary.
constexpr uint32_t kSseFlags = 0x3F;
constexpr uint16_t kX87Flags = 0xFF;

// The units are read and written here rather than through <cfenv>: the engine switches them around every run,
// compile, computing export and call of the runtime, and the first call of each library routine would cost more to bind
// than the whole switch. Each register is read once, and written only where it differs.

/// Round to nearest, the x87 unit at full precision, every exception masked, nothing flushed to zero.
constexpr FpuMode kEngineMode{0x037F, 0x1F80};

FpuSettings GetSettings() noexcept {
    uint16_t x87Control = 0, x87Status = 0;
    uint32_t sse = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87Control));
    __asm__ volatile("fnstsw %0" : "=m"(x87Status));
    __asm__ volatile("stmxcsr %0" : "=m"(sse));
    return {{x87Control, sse & ~kSseFlags}, {static_cast<uint16_t>(x87Status & kX87Flags), sse & kSseFlags}};
}

/// The control words, with the status flags of both units as they are, or as `flags` has them.
void SetMode(const FpuMode& mode, const RaisedFlags* flags = nullptr) noexcept {
    uint16_t status = 0;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    // The x87 flags go back before its control word: one that a script's arithmetic raised would go off in the host
    // once its trap is back. Its status word can only be written with the rest of the unit's environment: control,
    // status, tags and the last instruction, in 28 bytes.
    if (flags && (status & kX87Flags) != flags->x87) {
        struct {
            uint16_t control, unused1, status, unused2;
            uint32_t rest[5];
        } environment;
        static_assert(sizeof environment == 28);
        __asm__ volatile("fnstenv %0" : "=m"(environment));
        environment.status = static_cast<uint16_t>((environment.status & ~kX87Flags) | flags->x87);
        __asm__ volatile("fldenv %0" : : "m"(environment));
    }
    uint16_t x87 = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    if (x87 != mode.x87) __asm__ volatile("fldcw %0" : : "m"(mode.x87));

    // One write sets the SSE unit's flags and control together.
    uint32_t control = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(control));
    const uint32_t wanted = (flags ? flags->sse : control & kSseFlags) | (mode.sse & ~kSseFlags);
    if (control != wanted) __asm__ volatile("ldmxcsr %0" : : "m"(wanted));
}
#else
FpuSettings GetSettings() noexcept {
    FpuSettings settings;
    fegetmode(&settings.mode.all);
    fegetexceptflag(&settings.raised.all, FE_ALL_EXCEPT);
    return settings;
}

void SetMode(const FpuMode& mode, const RaisedFlags* flags = nullptr) noexcept {
    // The flags go back first: one that a script's arithmetic raised would go off in the host once its trap is back.
    if (flags) fesetexceptflag(&flags->all, FE_ALL_EXCEPT);
    fesetmode(&mode.all);
}
#endif

Error ErrorOfFault(int subCode) {
    if (subCode == MOX_FPE_ZERO_DIVIDE) return Error::DivisionByZero;
    return subCode == MOX_FPE_UNDERFLOW ? Error::FloatUnderflow : Error::Overflow;
}

}  // namespace

void SetEngineFpuControl() noexcept {
#if defined(__x86_64__)
    SetMode(kEngineMode);
#else
    fesetmode(FE_DFL_MODE);
#endif
}

void SaveFpuControl(FpuRecord& record, bool install) noexcept {
    record.saved = GetSettings();
    if (install) SetEngineFpuControl();
}

void RestoreFpuControl(const FpuRecord& record) noexcept {
    if (record.saved) SetMode(record.saved->mode, &record.saved->raised);
}

FpErrorRoutine SetFpErrorRoutine(FpErrorRoutine routine) noexcept {
    return std::exchange(errorRoutine, routine);
}

}  // namespace kx

void kx::host::entries::MOXFLOATSIGNALHANDLER(int, int subCode) {
    kx::moxThread* thread = kx::CurrentThread();
    // A fault that the host's own code passes on, from a routine or a callback that the script is waiting for, is not
    // the script's.
    if (thread == nullptr || thread->state != kx::ThreadState::Running || thread->hostCallDepth > 0) return;
    std::feclearexcept(FE_ALL_EXCEPT);
    kx::Error code = kx::ErrorOfFault(subCode);
    // Nothing may unwind through the host, so an error that the routine raises is posted instead.
    if (kx::errorRoutine != nullptr) code = kx::ToError(kx::ExportStatus([&] { kx::errorRoutine(code); }));
    if (Failed(code)) SetContextError(*thread, code);
}
