#include "engine/runtime/numbers/finance.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/memory/unaligned.h"

namespace kx::runtime {
namespace {

/// The engine computes with a 64-bit mantissa, and rounds to a Double only at the end, so that a payment whose
/// pieces cancel comes out whole: the principal of a loan of 1000 at 10% over one period is 1000 exactly.
using Extended = long double;

/// What money grows by at `rate` over `periods`: error 5 where that is undefined. Beyond the range of a Double it is
/// infinite, or nothing, as the degenerate cases of the callers expect.
Extended FinancePower(Context& context, Extended rate, Extended periods) {
    const Extended growth = std::pow(1 + rate, periods);
    if (std::isnan(growth) || (1 + rate == 0 && periods < 0)) context.raise(Error::InvalidProcedureCall);
    const auto inRange = static_cast<double>(growth);
    return std::isinf(inRange) || inRange == 0 ? inRange : growth;
}

Extended Quotient(Context& context, Extended dividend, Extended divisor) {
    if (divisor == 0) context.raise(dividend == 0 ? Error::Overflow : Error::DivisionByZero);
    return dividend / divisor;
}

/// A result as a Double: error 6 where it has none.
double Finite(Context& context, Extended result) {
    const auto rounded = static_cast<double>(result);
    if (!std::isfinite(rounded)) context.raise(Error::Overflow);
    return rounded;
}

/// What a payment gains by being made at the beginning of its period.
Extended TimingFactor(Extended rate, Extended due) {
    return due != 0 ? 1 + rate : 1;
}

struct Annuity {
    Extended rate;
    Extended periods;
    Extended present;
    Extended future;
    Extended due;
};

/// Whether the payment has a value when the rate leaves nothing of the money. IPmt takes it as a division by zero.
enum class TotalLoss { Allowed, Divides };

Extended PaymentOf(Context& context, const Annuity& annuity, TotalLoss totalLoss) {
    const auto [rate, periods, present, future, due] = annuity;
    if (rate == 0) return (-future - present) / periods;

    const Extended growth = FinancePower(context, rate, periods);
    if (std::isinf(growth)) return Quotient(context, -present * rate, TimingFactor(rate, due));
    if (growth == 0 && totalLoss == TotalLoss::Allowed)
        return Quotient(context, future * rate, TimingFactor(rate, due));

    const Extended lastGrowth = due != 0 ? FinancePower(context, rate, periods - 1) : growth;
    return Quotient(context, Quotient(context, -future, growth) - present, growth - 1) * lastGrowth * rate;
}

struct PaymentShares {
    Extended interest;
    Extended principal;
};

/// The shares of a payment of a loan whose money grows, from its balance counted back from the end of the loan, where
/// it is known. Followed forward, the schedule loses as many digits as that balance is smaller than what grew into
/// it, and the principal as many as it is smaller than the payment; counted back, neither loses any. Null where the
/// schedule loses none that a Double would show, so that it gives what it always gave.
std::optional<PaymentShares> SharesFromTheEnd(Context& context, const Annuity& annuity, Extended period,
                                              Extended payment) {
    constexpr Extended kSpareDigits = 256;  // what the schedule may lose beyond the digits of a Double
    const auto [rate, periods, present, future, due] = annuity;
    const Extended before = std::floor(period) - 1;  // payments made already
    if (!(rate > 0) || (due != 0 && before == 0)) return std::nullopt;
    const Extended growth = FinancePower(context, rate, periods);
    if (std::isinf(growth)) return std::nullopt;  // the payment is then the interest alone, up to the last period

    // Paid at the beginning of each period, the schedule starts after the first payment and ends a period early.
    const Extended start = due != 0 ? -present - payment : -present;
    const Extended startGrowth = std::pow(1 + rate, due != 0 ? before - 1 : before);
    const Extended end = due != 0 ? future / (1 + rate) : future;
    const Extended remainingLog = -(periods - before) * std::log1p(rate);
    const Extended discount = std::exp(remainingLog);
    const Extended balance = end * discount - payment * std::expm1(remainingLog) / rate;
    const PaymentShares shares{balance * rate, (payment - end * rate) * discount};

    const Extended grownInto = std::fabs(start) * startGrowth + std::fabs(payment) * (startGrowth - 1) / rate;
    const bool scheduleHolds =
        grownInto <= kSpareDigits * std::fabs(balance) &&
        std::fabs(payment) + std::fabs(shares.interest) <= kSpareDigits * std::fabs(shares.principal);
    if (scheduleHolds) return std::nullopt;
    return shares;
}

PaymentShares SharesOf(Context& context, const Annuity& annuity, Extended period, TotalLoss totalLoss) {
    // Nothing can stop a builtin, so only this many periods are gone through one by one.
    constexpr Extended kLongestSchedule = 100'000;
    if (!(period >= 1 && period <= annuity.periods)) context.raise(Error::InvalidProcedureCall);
    const Extended payment = PaymentOf(context, annuity, totalLoss);

    if (const std::optional<PaymentShares> shares = SharesFromTheEnd(context, annuity, period, payment)) {
        return {Finite(context, shares->interest), Finite(context, shares->principal)};
    }
    Extended balance = -annuity.present;
    Extended interest = annuity.due != 0 ? 0 : balance * annuity.rate;
    for (Extended next = 2; next <= std::min(period, kLongestSchedule); ++next) {
        balance = Finite(context, balance - (payment - interest));
        interest = balance * annuity.rate;
    }
    const Extended repaid = payment - interest;
    if (period > kLongestSchedule && repaid != 0) {
        // The repayment grows by the rate from each period to the next; one of nothing stays nothing, however far.
        interest = payment - repaid * std::pow(1 + annuity.rate, std::floor(period) - kLongestSchedule);
    }
    return {Finite(context, interest), Finite(context, payment - interest)};
}

struct Tangent {
    Extended value;
    Extended slope;
};

struct NewtonLimits {
    Extended smallestStep;   ///< the search is over when a step is no larger
    Extended smallestSlope;  ///< and has failed when the slope is no larger
};

/// A root is near enough when the last step of the search was no larger.
constexpr Extended kGoodEnoughStep = 1e-7;

/// The root near `guess`; null where the search fails. `tangentAt` may move the point it is given off a pole.
std::optional<double> FindRoot(Extended guess, NewtonLimits limits, auto tangentAt) {
    constexpr int kMostSteps = 21;

    Extended step = 2 * limits.smallestStep;
    int steps = 0;
    for (; std::fabs(step) > limits.smallestStep && steps < kMostSteps; ++steps) {
        const Tangent tangent = tangentAt(guess);
        if (!(std::fabs(tangent.slope) > limits.smallestSlope)) return std::nullopt;
        step = tangent.value / tangent.slope;
        guess -= step;
    }
    const auto root = static_cast<double>(guess);
    if ((steps == kMostSteps && std::fabs(step) > kGoodEnoughStep) || !std::isfinite(root)) return std::nullopt;
    return root;
}

/// Whether x and y are on the same side of 0.
bool SameSign(Extended x, Extended y) {
    return (x < 0) == (y < 0) && (x > 0) == (y > 0);
}

/// The root of `valueAt` between `low` and `high`, whose values have the signs given, by halving the interval.
/// Null where the ends do not reach those signs.
std::optional<double> Bisect(auto valueAt, Extended low, int lowSign, Extended high, int highSign) {
    constexpr int kMostWidenings = 64;
    constexpr int kMostHalvings = 16'384;
    constexpr Extended kWidening = 16;
    const Extended floor = low;
    low = floor + (high - floor) / 2;
    for (int step = 0; !SameSign(valueAt(low), lowSign); ++step) {
        if (step == kMostWidenings) return std::nullopt;
        low = floor + (low - floor) / kWidening;
    }
    for (int step = 0; !SameSign(valueAt(high), highSign); ++step) {
        if (step == kMostWidenings) return std::nullopt;
        high *= kWidening;
    }
    for (int step = 0; step < kMostHalvings; ++step) {
        const Extended middle = low + (high - low) / 2;
        if (middle <= low || middle >= high) break;
        const Extended value = valueAt(middle);
        if (value == 0) return static_cast<double>(middle);
        (SameSign(value, lowSign) ? low : high) = middle;
    }
    return static_cast<double>(low + (high - low) / 2);
}

class CashFlows {
public:
    CashFlows(Context& context, const ArrayDescr& array) : block_(array.block.get()) {
        if (!block_ || block_->dimensionCount != 1) context.raise(Error::SubscriptOutOfRange);
        if (block_->elementSize != sizeof(double)) context.raise(Error::TypeMismatch);
    }

    int count() const { return block_->bounds().front().extent() - 1; }
    Extended ofPeriod(int period) const { return Load<double>(block_->element(period - 1)); }

    /// Their value now, and its slope over the rate.
    Tangent discounted(Extended rate) const {
        Tangent sum{0, 0};
        for (int period = 1; period <= count(); ++period) {
            sum.value += ofPeriod(period) * std::pow(1 + rate, -period);
            sum.slope += ofPeriod(period) * -period * std::pow(1 + rate, -(period + 1));
        }
        return sum;
    }

private:
    ArrayBlock* block_;
};

}  // namespace

double futureValue(Context& context, double rate, double periods, double payment, double present, double due) {
    if (rate == -1) return 0;
    if (rate == 0) return Finite(context, -Extended{payment} * periods - present);

    const Extended growth = FinancePower(context, rate, periods);
    if (std::isinf(growth)) context.raise(Error::InvalidProcedureCall);
    return Finite(context, -payment * TimingFactor(rate, due) * (growth - 1) / rate - present * growth);
}

double presentValue(Context& context, double rate, double periods, double payment, double future, double due) {
    if (rate == 0) return Finite(context, -Extended{payment} * periods - future);

    // A growth that overflows discounts to 0, which makes this the value of a perpetuity.
    const Extended growth = FinancePower(context, rate, periods);
    return Finite(context,
                  (1 - Quotient(context, 1, growth)) * TimingFactor(rate, due) * -payment / rate - future / growth);
}

double payment(Context& context, double rate, double periods, double present, double future, double due) {
    if (periods == 0) context.raise(Error::InvalidProcedureCall);
    return Finite(context, PaymentOf(context, {rate, periods, present, future, due}, TotalLoss::Allowed));
}

double interestPayment(Context& context, double rate, double period, double periods, double present, double future,
                       double due) {
    return SharesOf(context, {rate, periods, present, future, due}, period, TotalLoss::Divides).interest;
}

double principalPayment(Context& context, double rate, double period, double periods, double present, double future,
                        double due) {
    return SharesOf(context, {rate, periods, present, future, due}, period, TotalLoss::Allowed).principal;
}

double interestRate(Context& context, double periods, double payment, double present, double future, double due,
                    double guess) {
    constexpr Extended kInPlaceOfZero = 0.01;
    if (periods == 0 || (present == 0 && future == 0)) context.raise(Error::InvalidProcedureCall);

    /// What is left at the end, and its slope over the rate.
    const auto tangentAt = [=](Extended rate) {
        const Extended growth = std::pow(1 + rate, periods);
        const Extended growthSlope = periods * std::pow(1 + rate, periods - 1);
        // The balance at the end is future + present * growth + perpetuity * (growth - 1).
        const Extended perpetuity = payment * TimingFactor(rate, due) / rate;
        const Extended perpetuitySlope = -payment / (rate * rate);
        return Tangent{future + present * growth + perpetuity * (growth - 1),
                       (present + perpetuity) * growthSlope + perpetuitySlope * (growth - 1)};
    };
    bool leftTheRates = false;
    const std::optional<double> near =
        FindRoot(guess, {.smallestStep = 2e-17, .smallestSlope = 1e-5}, [&](Extended& rate) {
            if (rate == 0) rate = kInPlaceOfZero;
            leftTheRates = leftTheRates || rate <= -1;
            return tangentAt(rate);
        });
    // Within the search's reach of -1, the end is the root at -1.
    if (near && *near > -1 + kGoodEnoughStep) return *near;
    if (!near && !leftTheRates) context.raise(Error::InvalidProcedureCall);

    // At -1 nothing is left of any money, so the formula has a root there that is no rate. The balance at the end is a
    // sum of the money paid in and out, each grown over the periods to the end; where its sign changes only once along
    // the periods, there is exactly one rate above -1 (Descartes' rule of signs), which halving finds.
    const bool whole = periods >= 1 && periods == std::floor(periods);
    const Extended first = present + (due != 0 ? payment : 0);
    const Extended last = future + (due != 0 ? 0 : payment);
    const Extended between = periods > 1 ? payment : 0;
    int changes = 0;
    Extended previous = 0;
    for (const Extended flow : {first, between, last}) {
        if (flow == 0) continue;
        if (previous != 0 && !SameSign(previous, flow)) ++changes;
        previous = flow;
    }
    const auto sign = [](Extended flow) { return flow < 0 ? -1 : 1; };
    const Extended earliest = first != 0 ? first : between != 0 ? between : last;
    const Extended latest = last != 0 ? last : between != 0 ? between : first;
    const std::optional<double> only =
        whole && changes == 1
            ? Bisect([&](Extended rate) { return tangentAt(rate == 0 ? kInPlaceOfZero : rate).value; }, -1,
                     sign(latest), 1, sign(earliest))
            : std::nullopt;
    if (!only || !(*only > -1)) context.raise(Error::InvalidProcedureCall);
    return *only;
}

double netPresentValue(Context& context, double rate, const ArrayDescr& flows) {
    const CashFlows cash(context, flows);
    if (cash.count() == 0) return 0;

    const Extended growth = FinancePower(context, rate, cash.count());
    if (growth == 0) context.raise(Error::InvalidProcedureCall);
    return Finite(context, std::isinf(growth) ? cash.ofPeriod(1) / (1 + rate) : cash.discounted(rate).value);
}

double internalRateOfReturn(Context& context, const ArrayDescr& flows, double guess) {
    const CashFlows cash(context, flows);
    const Extended growth = FinancePower(context, guess, cash.count());
    if (cash.count() == 0 || growth == 0 || std::isinf(growth)) context.raise(Error::InvalidProcedureCall);

    const std::optional<double> root = FindRoot(guess, {.smallestStep = 1e-5, .smallestSlope = 1e-29},
                                                [&cash](Extended rate) { return cash.discounted(rate); });
    if (!root) context.raise(Error::InvalidProcedureCall);
    return *root;
}

}  // namespace kx::runtime
