// Reads .bmp files. They come from anywhere, so every size in one is checked against the bytes that are really there.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/desktop/geometry.h"
#include "platform/files/paths.h"

namespace kx::platform {

struct Bitmap {
    Size size;                     ///< Never empty.
    std::vector<uint32_t> pixels;  ///< 0xFFRRGGBB, row after row from the top.
};

/// The picture in the bytes of a file: 1, 4, 8, 16, 24 or 32 bits a pixel, plain, run-length coded or with colour
/// masks. Nothing when the bytes are damaged or are anything else.
std::optional<Bitmap> DecodeBitmap(std::string_view file);

/// The picture in a regular file, once its caller has resolved the name in the encoding that it was written in.
std::optional<Bitmap> ReadBitmapFile(const NativePath& path);

/// Where a picture goes so that it fills `area` in one direction, keeps its proportions and is centred in the other.
Rect FitPictureRect(Size picture, Size area);

}  // namespace kx::platform
