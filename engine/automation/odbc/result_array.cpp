// An error that an element's old object posts on being released stays pending, and does not stop the filling.
#include "engine/automation/odbc/result_array.h"

#include "engine/core/values/array_block.h"
#include "engine/core/values/context.h"
#include "engine/core/values/variant.h"

namespace kx::automation {

// Only the pointer to the block is kept, so the object owns nothing and must not outlive the
// script's array.
ResultArray::ResultArray(Context& context, const MOX_TAGARRAY& array)
    : context_{context}, block_{PointerAt<ArrayBlock>(array.block)} {}

// The other methods follow block_ without a check, so a caller must see a nonzero result here
// first.
int ResultArray::dimensions() const {
    return block_ != nullptr && block_->elementType().is(TypeCode::Variant) ? block_->dimensionCount : 0;
}

int ResultArray::extent(int dimension) const {
    return block_->bounds()[dimension].extent();
}

int ResultArray::lowerBound(int dimension) const {
    return block_->bounds()[dimension].lower;
}

void ResultArray::clear() {
    const int count = CountElements(block_->bounds()).value_or(0);
    // One index is enough for two dimensions: with extent(0) of 3, index 4 reaches the same
    // element as {1, 1}.
    for (int index = 0; index < count; ++index) _MOXVARIANTCLEAR(context_, at({index}));
}

void ResultArray::set(Position position, std::string_view text) {
    char* const string =
        MakeScriptString(platform::WholeCharactersPrefix(text, kMaxScriptStringLength, context_.textEncoding()));
    if (string == nullptr) throw RaisedError{Error::OutOfMemory};
    ReplaceVariant(context_, at(position), Variant::ofString(string));
}

void ResultArray::set(Position position, int32_t number) {
    ReplaceVariant(context_, at(position), Variant::ofLong(number));
}

// The first dimension runs fastest, and positions are not checked: with extent(0) of 3, {2, 1} is
// element 2 + 1 * 3 = 5.
Variant& ResultArray::at(Position position) {
    return *reinterpret_cast<Variant*>(block_->element(position.first + position.second * extent(0)));
}

}  // namespace kx::automation
