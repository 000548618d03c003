// The constant data of the module being compiled. A value that already occurs anywhere in it, at
// any alignment, is not stored again; an index keeps that search from growing with the space.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx::compiler {

class ConstantSpace {
public:
    static constexpr size_t kCapacity = 25480;

    /// The lowest offset at which `value` stands, after appending it (padded with zeros to a
    /// multiple of four) if need be. Nothing when there is no room.
    std::optional<uint16_t> intern(std::span<const uint8_t> value);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    /// The positions whose next four bytes hash alike, in ascending order.
    struct Bucket {
        uint16_t first = 0;
        uint16_t last = 0;
        uint16_t count = 0;
    };

    std::optional<uint16_t> find(std::span<const uint8_t> value) const;
    void indexNewBytes();

    std::vector<uint8_t> bytes_;
    std::vector<Bucket> buckets_;
    std::vector<uint16_t> nextInBucket_;  ///< for each indexed position
};

}  // namespace kx::compiler
