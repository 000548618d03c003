#include "engine/core/modules/module_checksum.h"

#include <algorithm>
#include <cstring>

#include "engine/core/modules/crc32.h"
#include "engine/core/modules/module_layout.h"

namespace kx::module_file {
namespace {

static_assert(offsetof(ModuleFileHeader, checksumMark) == kChecksumFieldOffset &&
              offsetof(ModuleFileHeader, checksum) + sizeof(uint32_t) == kChecksumFieldOffset + kChecksumFieldSize);

constexpr size_t kChecksumOffset = offsetof(ModuleFileHeader, checksum);

}  // namespace

uint32_t ModuleChecksum(FilePieces file) {
    Crc32 crc;
    const std::span<const uint8_t> first = file.front();
    crc.byte(first[0]);
    for (size_t i = 0; i < kChecksumFieldSize; ++i) crc.byte(0);
    crc.bytes(first.subspan(kChecksumFieldOffset + kChecksumFieldSize));
    for (const std::span<const uint8_t> piece : file.subspan(1)) crc.bytes(piece);
    return crc.value();
}

void SealModule(std::span<uint8_t> header, FilePieces file) {
    const uint32_t checksum = ModuleChecksum(file);
    std::copy(kChecksumMark.begin(), kChecksumMark.end(), &header[kChecksumFieldOffset]);
    std::memcpy(&header[kChecksumOffset], &checksum, sizeof checksum);
}

bool IsIntact(FilePieces file) {
    const std::span<const uint8_t> field = file.front().subspan(kChecksumFieldOffset, kChecksumFieldSize);
    if (std::all_of(field.begin(), field.end(), [](uint8_t byte) { return byte == 0; })) return true;
    if (!std::equal(kChecksumMark.begin(), kChecksumMark.end(), field.begin())) return false;
    uint32_t stored;
    std::memcpy(&stored, &field[kChecksumOffset - kChecksumFieldOffset], sizeof stored);
    return stored == ModuleChecksum(file);
}

}  // namespace kx::module_file
