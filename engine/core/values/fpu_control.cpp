// Switching the floating-point settings, and the exported fault handler.
#include "engine/core/values/fpu_control.h"

#include <kx/context.h>

#include <utility>

#include "engine/core/instance/thread.h"

namespace kx {

namespace {

FpErrorRoutine errorRoutine = nullptr;

Error ErrorOfFault(int subCode) {
    if (subCode == MOX_FPE_ZERO_DIVIDE) return Error::DivisionByZero;
    return subCode == MOX_FPE_UNDERFLOW ? Error::FloatUnderflow : Error::Overflow;
}

}  // namespace

void SetEngineFpuControl() noexcept {
    fesetmode(FE_DFL_MODE);
}

void SaveFpuControl(FpuRecord& record, bool install) noexcept {
    FpuSettings& settings = record.saved.emplace();
    fegetmode(&settings.mode);
    fegetexceptflag(&settings.raised, FE_ALL_EXCEPT);
    if (install) SetEngineFpuControl();
}

void RestoreFpuControl(const FpuRecord& record) noexcept {
    if (!record.saved) return;
    // The flags go back first: one that a script's arithmetic raised would go off in the host once its trap is back.
    fesetexceptflag(&record.saved->raised, FE_ALL_EXCEPT);
    fesetmode(&record.saved->mode);
}

FpErrorRoutine SetFpErrorRoutine(FpErrorRoutine routine) noexcept {
    return std::exchange(errorRoutine, routine);
}

}  // namespace kx

void MOXFLOATSIGNALHANDLER(int, int subCode) noexcept {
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
