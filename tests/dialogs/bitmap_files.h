// The bytes of .bmp files, for tests.
#pragma once

#include <cstdint>
#include <string>

namespace kx::test {

inline std::string LittleEndian(uint32_t value, size_t width) {
    return {reinterpret_cast<const char*>(&value), width};
}

/// A file with a 40-byte header. `rest` is the masks, the colour table and the pixels.
inline std::string BitmapFile(int width, int height, int bitCount, const std::string& rest, int compression = 0,
                              uint32_t colours = 0) {
    return "BM" + std::string(12, '\0') + LittleEndian(40, 4) + LittleEndian(width, 4) + LittleEndian(height, 4) +
           LittleEndian(1, 2) + LittleEndian(bitCount, 2) + LittleEndian(compression, 4) + std::string(12, '\0') +
           LittleEndian(colours, 4) + LittleEndian(0, 4) + rest;
}

/// 200 by 200 pixels, all red.
inline std::string RedSquareFile() {
    return BitmapFile(200, 200, 8, LittleEndian(0xFF0000, 4) + std::string(200 * 200, '\0'), 0, 1);
}

}  // namespace kx::test
