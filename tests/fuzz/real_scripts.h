// The scripts of the tree whose modules the damage tests take apart: between them they hold every kind of frame,
// record, string, call and loop that the verifier has to judge.
#pragma once

namespace kx::fuzz {

inline constexpr const char* kRealScripts[] = {
    "tests/scripts/assignment/storage.kxs",
    "tests/scripts/branches/select_case.kxs",
    "tests/scripts/calls/by_reference.kxs",
    "tests/scripts/calls/named_and_optional.kxs",
    "tests/scripts/running/stock_ledger.kxs",
    "tests/scripts/declarations/records.kxs",
    "tests/scripts/error_handling/resume_forms.kxs",
    "tests/scripts/expressions/arithmetic.kxs",
    "tests/scripts/expressions/conversions.kxs",
    "examples/scripts/primes.kxs",
    "examples/scripts/loan.kxs",
    "tests/scripts/running/variant_loops.kxs",
};

}  // namespace kx::fuzz
