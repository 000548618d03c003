// The financial functions. Money paid out is negative. `due` is 0 for payments at the end of each period, and
// anything else for payments at its beginning.
#pragma once

#include "engine/core/values/array_block.h"
#include "engine/core/values/context.h"

namespace kx::runtime {

/// FV, PV and Pmt.
double futureValue(Context& context, double rate, double periods, double payment, double present, double due);
double presentValue(Context& context, double rate, double periods, double payment, double future, double due);
double payment(Context& context, double rate, double periods, double present, double future, double due);

/// IPmt and PPmt: the two shares of the payment of one period, counted from 1.
double interestPayment(Context& context, double rate, double period, double periods, double present, double future,
                       double due);
double principalPayment(Context& context, double rate, double period, double periods, double present, double future,
                        double due);

/// Rate, by Newton's method from `guess`. Error 5 when that does not converge.
double interestRate(Context& context, double periods, double payment, double present, double future, double due,
                    double guess);

/// NPV and IRR. The cash flows are all the elements of a one-dimensional array but its last: `Dim flows(n)` holds n.
/// The first is discounted by one period.
double netPresentValue(Context& context, double rate, const ArrayDescr& flows);
double internalRateOfReturn(Context& context, const ArrayDescr& flows, double guess);

}  // namespace kx::runtime
