// Bitmap files: decoded, and fitted into a control.
#include "platform/desktop/bitmap.h"

#include <cstdlib>

#include "platform/memory/unaligned.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

/// A few run-length codes can rightly stand for millions of pixels, and filling those in would take all our time.
bool IsLargeButAllowed(std::string_view file) {
    // Width and height are two 32-bit numbers at bytes 18 and 22. A file of fewer than 26 bytes
    // cannot hold both and goes straight to the decoder.
    constexpr size_t kSizeAt = 18;
    if (file.size() < kSizeAt + 2 * sizeof(int32_t)) return false;
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow it. The height may
    // be negative, for rows stored from the top down, hence the absolute value.
    const int64_t pixels = std::abs(int64_t{Load<int32_t>(&file[kSizeAt])} * Load<int32_t>(&file[kSizeAt + 4]));
    // 400 by 400 makes 160000 pixels, over the limit of 131072, and is skipped; 300 by 400 makes
    // 120000 and is decoded. Sizes above 67108864 are passed on as well.
    return pixels > 1 << 17 && pixels <= 1 << 26;
}

void Run(std::string_view input) {
    if (IsLargeButAllowed(input)) return;
    const auto bitmap = platform::DecodeBitmap(input);
    if (!bitmap) return;
    const auto [width, height] = bitmap->size;
    Require(width > 0 && height > 0 && bitmap->pixels.size() == size_t{1} * width * height, "every pixel is there");
    platform::FitPictureRect(bitmap->size, {300, 200});
}

// The values go into the header's compression field as they are, so their order must stay that of
// the bitmap format, from 0 to 3.
enum Coding : uint32_t { kPlain, kRunsOfBytes, kRunsOfNibbles, kColourMasks };

/// A picture of 2 by 2, with four colours or masks.
std::string SmallBitmap(uint32_t bitsPerPixel, Coding coding) {
    constexpr uint32_t kHeaderSize = 40;
    // The two letters "BM" and the 17 words below take 2 + 68 = 70 bytes. A word added or removed
    // there changes this offset.
    constexpr uint32_t kPixelsOffset = 70;
    constexpr uint32_t kPixelsSize = 16;
    // Two 16-bit fields in one word: the plane count in the low half and the depth in the high
    // half, so 8 bits give 0x00080001.
    const uint32_t onePlaneAndDepth = 1 | bitsPerPixel << 16;
    const uint32_t colours = bitsPerPixel == 1 ? 2 : 4;
    const uint32_t words[] = {kPixelsOffset + kPixelsSize,
                              0,
                              kPixelsOffset,
                              kHeaderSize,
                              2,
                              2,
                              onePlaneAndDepth,
                              coding,
                              kPixelsSize,
                              0,
                              0,
                              colours,
                              0,
                              0xF800,
                              0x07E0,
                              0x001F,
                              0};
    // The explicit length matters because the data holds zero bytes, at the first of which a plain
    // C string would end.
    return "BM" + std::string{reinterpret_cast<const char*>(words), sizeof words} +
           std::string{"\2\1\0\0\1\2\0\2\0\0\1\3\0\1\0\0", kPixelsSize};
}

Inputs Seeds(const Inputs& /*scripts*/) {
    Inputs files = {SmallBitmap(8, kRunsOfBytes), SmallBitmap(4, kRunsOfNibbles), SmallBitmap(16, kColourMasks)};
    for (const uint32_t bitsPerPixel : {1, 4, 8, 16, 24, 32}) files.push_back(SmallBitmap(bitsPerPixel, kPlain));
    return files;
}

}  // namespace

const Target kBitmapTarget{"bitmap", Run, Seeds};

}  // namespace kx::fuzz
