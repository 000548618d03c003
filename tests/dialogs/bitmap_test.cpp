/*
 * Builds small .bmp files in memory and checks what DecodeBitmap makes of them, and how
 * FitPictureRect places a picture. The files differ in depth, compression, header and row order
 * but hold the same four pixels, so one expectation serves them all. Shortened copies of them and
 * headers with impossible values have to give no bitmap.
 */
#include "platform/desktop/bitmap.h"

#include <gmock/gmock.h>

#include "tests/dialogs/bitmap_files.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using platform::DecodeBitmap;

// As numbers these are alpha, red, green, blue; LittleEndian turns them into the blue, green, red
// order of a colour table, where red is entry 0 and blue entry 1.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
const std::string kRedAndBlue = LittleEndian(kRed, 4) + LittleEndian(kBlue, 4);

/// Each is 2 by 2: red and blue above, blue and blue below.
const std::string kFiles[] = {
    BitmapFile(2, 2, 1, kRedAndBlue + "\xC0\0\0\0\x40\0\0\0"s),
    BitmapFile(2, 2, 4, kRedAndBlue + "\x11\0\0\0\x01\0\0\0"s, 0, 2),
    BitmapFile(2, -2, 8, kRedAndBlue + "\0\1\0\0\1\1\0\0"s, 0, 2),
    BitmapFile(2, 2, 16, "\x1F\0\x1F\0\0\x7C\x1F\0"s),
    BitmapFile(2, 2, 24, "\xFF\0\0\xFF\0\0\0\0\0\0\xFF\xFF\0\0\0\0"s),
    BitmapFile(2, 2, 32, "\xFF\0\0\0\0\xFF\0\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF\0\xFF\0\0\0\0\0\xFF\0"s, 3),
    BitmapFile(2, 2, 8, kRedAndBlue + "\2\1\0\0\0\2\1\0\1\1\0\1"s, 1, 2),
    BitmapFile(2, 2, 4, kRedAndBlue + "\0\3\x11\x10\0\0\2\x01\0\1"s, 2, 2),
    "BM" + std::string(12, '\0') + "\x0C\0\0\0\2\0\2\0\1\0\1\0\0\0\xFF\xFF\0\0\xC0\0\0\0\x40\0\0\0"s,
};

TEST(Bitmap, EveryEncodingGivesThePictureAndNoShortenedFileDoes) {
    for (const std::string& file : kFiles) {
        SCOPED_TRACE(&file - kFiles);
        const auto bitmap = DecodeBitmap(file);
        ASSERT_TRUE(bitmap);
        EXPECT_THAT(bitmap->pixels, testing::ElementsAre(kRed, kBlue, kBlue, kBlue));
        // Tries each shorter length from 0 up, so the files above must not carry spare bytes at
        // their end.
        for (size_t length = 0; length < file.size(); ++length)
            EXPECT_FALSE(DecodeBitmap(file.substr(0, length))) << length;
    }
}

TEST(Bitmap, ImpossibleHeadersAreRefused) {
    // Enough pixel data for small pictures, so that a refusal comes from the header. A count of
    // 0x40000001 colours, for one, would need 4 bytes each, which wraps round to 4 in 32 bits.
    const std::string plenty(4096, '\0');
    for (const std::string& file :
         {BitmapFile(0, 2, 24, plenty), BitmapFile(2, 0, 24, plenty), BitmapFile(-2, 2, 24, plenty),
          BitmapFile(2, INT32_MIN, 24, plenty), BitmapFile(2, 2, 0, plenty), BitmapFile(2, 2, 7, plenty),
          BitmapFile(2, 2, 8, plenty, 0, 0x40000001), BitmapFile(2, 2, 24, plenty, 1),
          BitmapFile(32767, 32767, 8, plenty, 1), BitmapFile(2, 2, 24, plenty).replace(14, 1, "\x0E"),
          BitmapFile(2, 2, 24, plenty).replace(0, 2, "BA")}) {
        EXPECT_FALSE(DecodeBitmap(file));
    }
}

// A square picture in 100 by 50 shrinks to 50 by 50 and is centred, 25 from the left.
TEST(Bitmap, FitsWithItsProportions) {
    EXPECT_EQ(platform::FitPictureRect({200, 200}, {100, 50}), (platform::Rect{25, 0, 50, 50}));
    EXPECT_EQ(platform::FitPictureRect({200, 100}, {100, 100}), (platform::Rect{0, 25, 100, 50}));
}

}  // namespace
}  // namespace kx::test
