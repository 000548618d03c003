// A script's array of Variants, as the SQL functions fill it. Positions count from 0, whatever the bounds are.
#pragma once

#include <kx/values.h>

#include <cstdint>
#include <string_view>

namespace kx {
class MOXCONTEXT;
struct ArrayBlock;
struct Variant;
}  // namespace kx

namespace kx::automation {

class ResultArray {
public:
    struct Position {
        int first;
        int second = 0;
    };

    ResultArray(MOXCONTEXT& context, const MOX_TAGARRAY& array);

    /// 0 for an array without storage, and for one that does not hold Variants.
    int dimensions() const;
    int extent(int dimension) const;
    int lowerBound(int dimension) const;

    /// Makes every element Empty.
    void clear();
    /// Stores as much as a string can hold. Raises 7.
    void set(Position position, std::string_view text);
    void set(Position position, int32_t number);

private:
    Variant& at(Position position);

    MOXCONTEXT& context_;
    ArrayBlock* block_;
};

}  // namespace kx::automation
