// The one typed operator that is too long to be inline.
#include "engine/core/values/arithmetic.h"

namespace kx {

Error Power(double& result, double base, double exponent) {
    if (!std::isfinite(base) || !std::isfinite(exponent)) {
        result = std::isfinite(base) ? exponent : base;
        return Error::None;
    }
    result = 0;
    if ((base < 0 && exponent != std::trunc(exponent)) || (base == 0 && exponent < 0))
        return Error::InvalidProcedureCall;
    const double power = std::pow(base, exponent);
    if (!std::isfinite(power)) return Error::Overflow;
    result = power;
    return Error::None;
}

}  // namespace kx
