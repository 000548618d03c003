// The CRC-32 of signatures and of module files: the reflected polynomial 0xEDB88320, a register that starts at all
// ones and is never inverted at the end. What it gives is stored, so not one detail of it may change.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx {

class Crc32 {
public:
    uint32_t value() const { return register_; }

    void byte(uint8_t value) { register_ = kTable[(register_ ^ value) & 0xFF] ^ (register_ >> 8); }
    void bytes(std::span<const uint8_t> values) {
        for (const uint8_t value : values) byte(value);
    }

private:
    static constexpr std::array<uint32_t, 256> kTable = [] {
        constexpr uint32_t kPolynomial = 0xEDB88320;
        std::array<uint32_t, 256> table{};
        for (uint32_t index = 0; index < table.size(); ++index) {
            uint32_t crc = index;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
            table[index] = crc;
        }
        return table;
    }();

    uint32_t register_ = 0xFFFFFFFF;
};

}  // namespace kx
