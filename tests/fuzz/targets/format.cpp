// Format masks and date text. The first line of an input is a mask. The rest is the value: as text, as the number or
// date that it spells, and its first bytes as a number of each type.
#include <kx/format.h>

#include "engine/core/instance/instance.h"
#include "engine/core/values/script_string.h"
#include "engine/core/values/variant.h"
#include "engine/runtime/dates/date_parser.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

template <class Number>
Number FirstBytesAs(std::string_view bytes) {
    Number number{};
    bytes.copy(reinterpret_cast<char*>(&number), sizeof number);
    return number;
}

void Run(std::string_view input) {
    const Sandbox sandbox;
    Instance instance;  // A bare one: entering the builtins would take longer than all the rest.
    const OwnedScriptString maskText{MakeScriptString(TakeLine(input))};
    const Variant mask = Variant::ofString(maskText.get());
    const auto format = [&](const Variant& value) {
        Variant result{};
        if (MOXFORMAT(&instance, &value, &mask, &result) == 0) MOXVARIANTCLEAREX(&instance, &result);
    };

    const OwnedScriptString text{MakeScriptString(input)};
    format(Variant::ofString(text.get()));
    for (const auto order : {runtime::DateTextOrder::BySettings, runtime::DateTextOrder::Fixed}) {
        if (const auto serial = runtime::ParseDateText(input, order)) format(Variant::ofDate(*serial));
    }
    format(Variant::ofType(VarType::Null));
    format(Variant::ofType(VarType::Empty));
    format(Variant::ofInteger(FirstBytesAs<int16_t>(input)));
    format(Variant::ofLong(FirstBytesAs<int32_t>(input)));
    format(Variant::ofCurrency({FirstBytesAs<int64_t>(input)}));
    // Get reads any bits into a variable, so these need not be finite.
    format(Variant::ofSingle(FirstBytesAs<float>(input)));
    format(Variant::ofDouble(FirstBytesAs<double>(input)));
    format(Variant::ofDate(FirstBytesAs<double>(input)));
}

Inputs Seeds(const Inputs& /*scripts*/) {
    return {
        "$#,##0.00;(#,##0.0%);\"nil\";\\N\n-1234.567",
        "0.00E+00\n1e300",
        "dddd, mmmm d yyyy ww q y hh:nn:ss AM/PM\nFebruary 29, 1996 1:02:03 PM",
        "c ddddd dddddd ttttt A/P AMPM\n1999-12-31 23:59:59",
        "!>@@-&&<;\"none\"\ntext",
        "Long Date\n1/2/03",
        "Medium Time\n3 Jan 10 am",
        "Currency\n&HFF",
        "Scientific\n.5",
        "Yes/No\n0",
        "General Number\n1,000",
    };
}

}  // namespace

const Target kFormatTarget{"format", Run, Seeds};

}  // namespace kx::fuzz
