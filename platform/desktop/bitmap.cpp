#include "platform/desktop/bitmap.h"

#include <bit>

#include "platform/files/paths.h"
#include "platform/files/whole_file.h"

namespace kx::platform {

namespace {

constexpr std::string_view kSignature = "BM";
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kShortestInfoHeaderSize = 16;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kMasksSize = 12;
constexpr int64_t kLongestSide = 32767;
/// Run-length codes can describe a huge picture in a few bytes.
constexpr int64_t kMostPixels = 64 << 20;
constexpr uint32_t kBlack = 0xFF000000;

enum class Compression : uint32_t { None, RunLength8, RunLength4, Masks };

/// A little-endian number; bytes beyond the end read as 0, which is what a short header means.
uint32_t NumberAt(std::string_view bytes, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width && offset + i < bytes.size(); ++i)
        value |= uint32_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
    return value;
}

struct Layout {
    Size size;
    bool topDown = false;
    uint32_t bitCount = 0;
    Compression compression = Compression::None;
    uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};  ///< Red, green, blue.
    std::vector<uint32_t> palette;
    std::string_view bits;

    uint32_t indexedColour(uint32_t index) const { return index < palette.size() ? palette[index] : kBlack; }

    uint32_t maskedColour(uint32_t pixel) const {
        uint32_t colour = 0;
        for (const uint32_t mask : masks) {
            const int shift = mask ? std::countr_zero(mask) : 0;
            const uint64_t level = mask ? uint64_t{(pixel & mask) >> shift} * 255 / (mask >> shift) : 0;
            colour = colour << 8 | static_cast<uint32_t>(level);
        }
        return kBlack | colour;
    }

    bool isSupported() const {
        switch (compression) {
            case Compression::None:
                return bitCount == 1 || bitCount == 4 || (bitCount && bitCount <= 32 && bitCount % 8 == 0);
            case Compression::RunLength8: return bitCount == 8;
            case Compression::RunLength4: return bitCount == 4;
            case Compression::Masks: return bitCount == 16 || bitCount == 32;
        }
        return false;
    }
};

std::optional<Layout> ReadLayout(std::string_view block) {
    const uint32_t headerSize = NumberAt(block, 0, 4);
    const bool isCore = headerSize == kCoreHeaderSize;
    if ((!isCore && headerSize < kShortestInfoHeaderSize) || headerSize > block.size()) return {};
    const std::string_view header = block.substr(0, headerSize);

    const int64_t width = static_cast<int32_t>(NumberAt(header, 4, isCore ? 2 : 4));
    const int64_t signedHeight = static_cast<int32_t>(isCore ? NumberAt(header, 6, 2) : NumberAt(header, 8, 4));
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (width < 1 || width > kLongestSide || height < 1 || height > kLongestSide || width * height > kMostPixels)
        return {};

    Layout layout;
    layout.size = {static_cast<int>(width), static_cast<int>(height)};
    layout.topDown = signedHeight < 0;
    layout.bitCount = NumberAt(header, isCore ? 10 : 14, 2);
    layout.compression = static_cast<Compression>(NumberAt(header, 16, 4));
    if (!layout.isSupported()) return {};

    size_t offset = headerSize;
    if (layout.compression == Compression::Masks) {
        // The masks follow the first 40 bytes, whether or not the header counts them as its own.
        for (size_t i = 0; i < 3; ++i) layout.masks[i] = NumberAt(block, kInfoHeaderSize + 4 * i, 4);
        offset = std::max(offset, kInfoHeaderSize + kMasksSize);
    } else if (layout.bitCount == 16) {
        layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    }

    size_t colours = layout.bitCount == 24 || headerSize < 36 ? 0 : NumberAt(header, 32, 4);
    if (colours == 0 && layout.bitCount <= 8) colours = size_t{1} << layout.bitCount;
    const size_t entrySize = isCore ? 3 : 4;
    if (offset + colours * entrySize > block.size()) return {};
    for (size_t i = 0; i < colours; ++i) layout.palette.push_back(kBlack | NumberAt(block, offset + i * entrySize, 3));
    layout.bits = block.substr(offset + colours * entrySize);
    return layout;
}

/// The pixel in column `x` of the `row`th row that the file stores.
uint32_t& PixelOf(Bitmap& bitmap, const Layout& layout, size_t row, size_t x) {
    return bitmap.pixels[(layout.topDown ? row : layout.size.height - 1 - row) * layout.size.width + x];
}

/// The `x`th of the indexes that are packed, high bits first, in `bytes`.
uint32_t PackedIndex(std::string_view bytes, size_t x, uint32_t bitCount) {
    const size_t bit = x * bitCount;
    return NumberAt(bytes, bit / 8, 1) >> (8 - bitCount - bit % 8) & ((1u << bitCount) - 1);
}

std::optional<Bitmap> DecodeRows(const Layout& layout) {
    const size_t width = layout.size.width;
    const size_t height = layout.size.height;
    const size_t stride = (width * layout.bitCount + 31) / 32 * 4;
    if (stride * height > layout.bits.size()) return {};

    Bitmap bitmap{layout.size, std::vector<uint32_t>(width * height)};
    const size_t pixelSize = layout.bitCount / 8;
    for (size_t row = 0; row < height; ++row) {
        const std::string_view bytes = layout.bits.substr(row * stride, stride);
        for (size_t x = 0; x < width; ++x) {
            PixelOf(bitmap, layout, row, x) = layout.bitCount <= 8
                                                  ? layout.indexedColour(PackedIndex(bytes, x, layout.bitCount))
                                                  : layout.maskedColour(NumberAt(bytes, x * pixelSize, pixelSize));
        }
    }
    return bitmap;
}

std::optional<Bitmap> DecodeRuns(const Layout& layout) {
    enum Escape { EndOfRow, EndOfPicture, Skip };
    const size_t width = layout.size.width;
    const size_t height = layout.size.height;
    Bitmap bitmap{layout.size, std::vector<uint32_t>(width * height, layout.indexedColour(0))};
    size_t x = 0;
    size_t row = 0;
    const auto put = [&](uint32_t index) {
        if (x < width) PixelOf(bitmap, layout, row, x++) = layout.indexedColour(index);
    };

    std::string_view codes = layout.bits;
    while (row < height) {
        if (codes.size() < 2) return {};
        const uint32_t count = NumberAt(codes, 0, 1);
        const uint32_t value = NumberAt(codes, 1, 1);
        size_t length = 2;
        if (count > 0) {
            for (size_t i = 0; i < count; ++i)
                put(PackedIndex(codes.substr(1), i % (8 / layout.bitCount), layout.bitCount));
        } else if (value == EndOfPicture) {
            break;
        } else if (value == EndOfRow) {
            x = 0;
            ++row;
        } else if (value == Skip) {
            x += NumberAt(codes, 2, 1);
            row += NumberAt(codes, 3, 1);
            length += 2;
        } else {
            for (size_t i = 0; i < value; ++i) put(PackedIndex(codes.substr(2), i, layout.bitCount));
            length += (value * layout.bitCount + 15) / 16 * 2;
        }
        if (length > codes.size()) return {};
        codes.remove_prefix(length);
    }
    return bitmap;
}

}  // namespace

std::optional<Bitmap> DecodeBitmap(std::string_view file) {
    if (file.size() < kFileHeaderSize || !file.starts_with(kSignature)) return {};
    const std::optional<Layout> layout = ReadLayout(file.substr(kFileHeaderSize));
    if (!layout) return {};
    const bool hasRuns =
        layout->compression == Compression::RunLength8 || layout->compression == Compression::RunLength4;
    return hasRuns ? DecodeRuns(*layout) : DecodeRows(*layout);
}

std::optional<Bitmap> ReadBitmapFile(const NativePath& path) {
    if (!path) return {};
    const std::optional<std::string> file = ReadWholeFile(path.text, kSignature);
    return file ? DecodeBitmap(*file) : std::nullopt;
}

Rect FitPictureRect(Size picture, Size area) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    if (int64_t{picture.width} * area.height < int64_t{area.width} * picture.height) {
        const auto width = static_cast<int>(int64_t{picture.width} * area.height / picture.height);
        return {(area.width - width) / 2, 0, width, area.height};
    }
    const auto height = static_cast<int>(int64_t{area.width} * picture.height / picture.width);
    return {0, (area.height - height) / 2, area.width, height};
}

}  // namespace kx::platform
