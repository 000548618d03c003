// The handler table, derived from builtins.def. A row names a function that one of these headers declares.

#include "engine/runtime/builtin_handlers.h"

#include "engine/runtime/builtin_thunk.h"
#include "engine/runtime/dates/clock_builtins.h"
#include "engine/runtime/dates/date_builtins.h"
#include "engine/runtime/dialogs/dialog_description.h"
#include "engine/runtime/dialogs/dialog_run.h"
#include "engine/runtime/dialogs/dlg_builtins.h"
#include "engine/runtime/dialogs/input_box.h"
#include "engine/runtime/dialogs/message_box.h"
#include "engine/runtime/files/channel_builtins.h"
#include "engine/runtime/files/directory_builtins.h"
#include "engine/runtime/files/input_statements.h"
#include "engine/runtime/files/output_statements.h"
#include "engine/runtime/format/format.h"
#include "engine/runtime/numbers/finance.h"
#include "engine/runtime/numbers/math_builtins.h"
#include "engine/runtime/numbers/number_text_builtins.h"
#include "engine/runtime/numbers/random.h"
#include "engine/runtime/system/inquiry_builtins.h"
#include "engine/runtime/system/process_builtins.h"
#include "engine/runtime/system/send_keys.h"
#include "engine/runtime/text/overwrite_statements.h"
#include "engine/runtime/text/string_builtins.h"

namespace kx::runtime {

// The old text goes first, so a raise below leaves the temporary without one. No text needs no
// block: StoreText then copies zero characters to the null.
char* thunk::AllocateText(Context& context, StringDescr& result, size_t length) {
    FreeStringDescr(result);
    if (length == 0) return nullptr;
    // This must precede the cast below, as the descriptor holds the length in 16 bits.
    if (length > kMaxDescrLength) context.raise(Error::OutOfStringSpace);
    // The extra byte holds the closing zero, which the length leaves out: a text of 5 takes 6
    // bytes.
    auto* characters = static_cast<char*>(context.heap().allocateUnfilled(length + 1));
    if (!characters) context.raise(Error::OutOfMemory);
    characters[length] = '\0';
    result = {kDescrOwned, static_cast<uint16_t>(length), SlotOf(characters)};
    return characters;
}

// The new string is allocated before the old value is replaced, so a raise here leaves the result
// as it was. The caller fills in the characters afterwards, when the Variant already holds them.
char* thunk::AllocateText(Context& context, Variant& result, size_t length) {
    char* characters = AllocateScriptString(length);
    if (!characters) context.raise(length > kMaxScriptStringLength ? Error::OutOfStringSpace : Error::OutOfMemory);
    ReplaceVariant(context, result, Variant::ofString(characters));
    return characters;
}

namespace {

/// The builtins that take their Variant arguments as they are, and read lent text as a String; the tests of a type
/// read no more of the text than they need.
constexpr bool ReadsLentVariants(BuiltinId id) {
    using enum BuiltinId;
    // kTakesLentText is deduced from std::string_view parameters, so builtins that take the
    // Variant itself are named by hand. In this scope VarType and IsMissing are builtin ids, not
    // the type and the function.
    return id == InStr || id == InStrFrom || id == StrComp || id == IsEmpty || id == IsNull || id == IsMissing ||
           id == VarType || id == IsNumeric || id == IsDate;
}

}  // namespace

// Rows land in the order of builtins.def and its id column goes unused here, so the index equals
// the id only while that file is in id order.
std::span<const bool> BuiltinsTakingLentText() {
    static constexpr bool kTakes[] = {
#define BUILTIN(id, enumerator, name, handler, ...) \
    kTakesLentText<BuiltinId::enumerator, runtime::handler> || ReadsLentVariants(BuiltinId::enumerator),
#include "engine/core/symbols/builtins.def"
#undef BUILTIN
    };
    return kTakes;
}

std::span<const BuiltinReach> BuiltinReaches() {
    static constexpr BuiltinReach kReaches[] = {
#define BUILTIN(id, enumerator, name, handler, ...) kReach<BuiltinId::enumerator, runtime::handler>,
#include "engine/core/symbols/builtins.def"
#undef BUILTIN
    };
    return kReaches;
}

// Instantiating kThunk also checks a plain function's parameters against its entry, so a row that
// does not fit fails to compile.
std::span<const BuiltinThunk> BuiltinHandlers() {
    static constexpr BuiltinThunk kHandlers[] = {
#define BUILTIN(id, enumerator, name, handler, ...) kThunk<BuiltinId::enumerator, runtime::handler>,
#include "engine/core/symbols/builtins.def"
#undef BUILTIN
    };
    return kHandlers;
}

}  // namespace kx::runtime
