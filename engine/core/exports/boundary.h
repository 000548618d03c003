// The boundary around an export: it calls the export's body and gives the export's failure for anything that the body
// throws, lack of memory above all. Each piece's boundaries.cpp expands KX_BOUNDARY over its part of KX_EXPORTS, with
// `using namespace kx::host::boundary` for the names of the failures.
//
// Inside a body, another export's bare name is that export's body: write `::NAME` wherever an export's address is
// taken, so that what is handed out, or compared with what was, is the boundary. The compiler cannot tell the two
// apart; tests/host/export_addresses_test.cpp reads every body and fails on a bare name that is not called.
#pragma once

#include <tuple>

#include "engine/core/exports/entries.h"
#include "engine/core/values/error_sink.h"
#include "engine/core/values/type_handle.h"

namespace kx::host::boundary {

struct StatusFailure {};
struct FailureTypeFailure {};
struct ZeroFailure {};
struct NothingFailure {};

inline constexpr StatusFailure kStatus;
inline constexpr FailureTypeFailure kFailureType;
inline constexpr ZeroFailure kZero;
inline constexpr NothingFailure kNothing;

/// What an export that returns `Result` gives when its body has thrown.
template <class Result>
Result FailureOf(StatusFailure) noexcept {
    return static_cast<Result>(ToStatus(CurrentExceptionAsError()));
}

template <class Result>
Result FailureOf(FailureTypeFailure) noexcept {
    return TypeHandle{TypeCode::Failure, static_cast<uint16_t>(CurrentExceptionAsError())}.bits();
}

template <class Result>
Result FailureOf(ZeroFailure) noexcept {
    return Result{};
}

template <class Result>
void FailureOf(NothingFailure) noexcept {}

template <class Result>
Result FailureOf(int number) noexcept {
    return static_cast<Result>(number);
}

template <class Result, class Failure, class... Parameters, class... Arguments>
Result Enter(Result (*body)(Parameters...), Failure failure, Arguments... arguments) noexcept {
    try {
        return body(arguments...);
    } catch (...) {
        return FailureOf<Result>(failure);
    }
}

/// The type of parameter `index` of an export.
template <class Export, size_t index>
struct ParameterAt;

template <class Result, class... Parameters, size_t index>
struct ParameterAt<Result(Parameters...) noexcept, index> {
    using Type = std::tuple_element_t<index, std::tuple<Parameters...>>;
};

template <class Result, class... Parameters, size_t index>
struct ParameterAt<Result(Parameters..., ...) noexcept, index> {
    using Type = std::tuple_element_t<index, std::tuple<Parameters...>>;
};

template <class Export>
struct ResultAt;

template <class Result, class... Parameters>
struct ResultAt<Result(Parameters...) noexcept> {
    using Type = Result;
};

template <class Result, class... Parameters>
struct ResultAt<Result(Parameters..., ...) noexcept> {
    using Type = Result;
};

}  // namespace kx::host::boundary

// A boundary repeats its export's declaration with the types taken from it, so that a wrong count of parameters makes
// a second function of that name, which C linkage refuses. One with "..." hands the body the rest as a va_list.
// clang-format off
#define KX_P(name, index) ::kx::host::boundary::ParameterAt<decltype(::name), index>::Type
#define KX_ENTER(name, failureAndArguments) return ::kx::host::boundary::Enter(::kx::host::entries::name, failureAndArguments);
#define KX_CALL_WITH_REST(name, failureAndArguments, last)                                                 \
    va_list rest;                                                                                          \
    va_start(rest, last);                                                                                  \
    const auto result = ::kx::host::boundary::Enter(::kx::host::entries::name, failureAndArguments, rest); \
    va_end(rest);                                                                                          \
    return result;
#define KX_PARAMETERS_0(name)
#define KX_ARGUMENTS_0
#define KX_PARAMETERS_1(name) KX_P(name, 0) a0
#define KX_ARGUMENTS_1 , a0
#define KX_PARAMETERS_2(name) KX_PARAMETERS_1(name), KX_P(name, 1) a1
#define KX_ARGUMENTS_2 KX_ARGUMENTS_1, a1
#define KX_PARAMETERS_3(name) KX_PARAMETERS_2(name), KX_P(name, 2) a2
#define KX_ARGUMENTS_3 KX_ARGUMENTS_2, a2
#define KX_PARAMETERS_4(name) KX_PARAMETERS_3(name), KX_P(name, 3) a3
#define KX_ARGUMENTS_4 KX_ARGUMENTS_3, a3
#define KX_PARAMETERS_5(name) KX_PARAMETERS_4(name), KX_P(name, 4) a4
#define KX_ARGUMENTS_5 KX_ARGUMENTS_4, a4
#define KX_PARAMETERS_6(name) KX_PARAMETERS_5(name), KX_P(name, 5) a5
#define KX_ARGUMENTS_6 KX_ARGUMENTS_5, a5
#define KX_PARAMETERS_7(name) KX_PARAMETERS_6(name), KX_P(name, 6) a6
#define KX_ARGUMENTS_7 KX_ARGUMENTS_6, a6
#define KX_PARAMETERS_8(name) KX_PARAMETERS_7(name), KX_P(name, 7) a7
#define KX_ARGUMENTS_8 KX_ARGUMENTS_7, a7
#define KX_PARAMETERS_9(name) KX_PARAMETERS_8(name), KX_P(name, 8) a8
#define KX_ARGUMENTS_9 KX_ARGUMENTS_8, a8
#define KX_PARAMETERS_10(name) KX_PARAMETERS_9(name), KX_P(name, 9) a9
#define KX_ARGUMENTS_10 KX_ARGUMENTS_9, a9
#define KX_PARAMETERS_11(name) KX_PARAMETERS_10(name), KX_P(name, 10) a10
#define KX_ARGUMENTS_11 KX_ARGUMENTS_10, a10
#define KX_PARAMETERS_12(name) KX_PARAMETERS_11(name), KX_P(name, 11) a11
#define KX_ARGUMENTS_12 KX_ARGUMENTS_11, a11
#define KX_PARAMETERS_13(name) KX_PARAMETERS_12(name), KX_P(name, 12) a12
#define KX_ARGUMENTS_13 KX_ARGUMENTS_12, a12
#define KX_CALL_0(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_0)
#define KX_CALL_1(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_1)
#define KX_CALL_2(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_2)
#define KX_CALL_3(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_3)
#define KX_CALL_4(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_4)
#define KX_CALL_5(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_5)
#define KX_CALL_6(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_6)
#define KX_CALL_7(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_7)
#define KX_CALL_8(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_8)
#define KX_CALL_9(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_9)
#define KX_CALL_10(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_10)
#define KX_CALL_11(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_11)
#define KX_CALL_12(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_12)
#define KX_CALL_13(name, failure) KX_ENTER(name, failure KX_ARGUMENTS_13)
#define KX_PARAMETERS_V1(name) KX_PARAMETERS_1(name), ...
#define KX_CALL_V1(name, failure) KX_CALL_WITH_REST(name, failure KX_ARGUMENTS_1, a0)
#define KX_PARAMETERS_V2(name) KX_PARAMETERS_2(name), ...
#define KX_CALL_V2(name, failure) KX_CALL_WITH_REST(name, failure KX_ARGUMENTS_2, a1)
#define KX_PARAMETERS_V3(name) KX_PARAMETERS_3(name), ...
#define KX_CALL_V3(name, failure) KX_CALL_WITH_REST(name, failure KX_ARGUMENTS_3, a2)
// clang-format on

/// Defines the export `name` as the boundary around its body.
#define KX_BOUNDARY(name, arity, failure)                                                               \
    ::kx::host::boundary::ResultAt<decltype(::name)>::Type name(KX_PARAMETERS_##arity(name)) noexcept { \
        KX_CALL_##arity(name, failure)                                                                  \
    }
