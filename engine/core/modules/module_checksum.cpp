#include "engine/core/modules/module_checksum.h"

#include <algorithm>
#include <cstring>

#include "engine/core/modules/module_layout.h"

namespace kx::module_file {
namespace {

static_assert(offsetof(ModuleFileHeader, checksumMark) == kChecksumFieldOffset &&
              offsetof(ModuleFileHeader, checksum) + sizeof(uint32_t) == kChecksumFieldOffset + kChecksumFieldSize);

constexpr size_t kChecksumOffset = offsetof(ModuleFileHeader, checksum);

/// CRC-32C: the reflected polynomial 0x82F63B78. The processor has an instruction for it, and a module is summed at
/// every write and every load, so the sum must cost next to nothing beside the compile.
constexpr uint32_t kPolynomial = 0x82F63B78;

/// Eight tables, so that the software reads eight bytes a step. Table k gives the effect of a byte k places ahead.
constexpr auto kTables = [] {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
        tables[0][byte] = crc;
    }
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (size_t k = 1; k < tables.size(); ++k) {
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
        }
    }
    return tables;
}();

}  // namespace

uint32_t Crc32cBySoftware(uint32_t crc, std::span<const uint8_t> bytes) {
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        word ^= crc;
        crc = kTables[7][word & 0xFF] ^ kTables[6][(word >> 8) & 0xFF] ^ kTables[5][(word >> 16) & 0xFF] ^
              kTables[4][(word >> 24) & 0xFF] ^ kTables[3][(word >> 32) & 0xFF] ^ kTables[2][(word >> 40) & 0xFF] ^
              kTables[1][(word >> 48) & 0xFF] ^ kTables[0][word >> 56];
    }
    for (; left > 0; --left, ++at) crc = kTables[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
    return crc;
}

namespace {

#if defined(__x86_64__)
[[gnu::target("sse4.2")]] uint32_t HardwareCrc(uint32_t crc, std::span<const uint8_t> bytes) {
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    uint64_t wide = crc;
    for (; left >= 8; left -= 8, at += 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        wide = __builtin_ia32_crc32di(wide, word);
    }
    crc = static_cast<uint32_t>(wide);
    for (; left > 0; --left, ++at) crc = __builtin_ia32_crc32qi(crc, *at);
    return crc;
}

uint32_t Crc(uint32_t crc, std::span<const uint8_t> bytes) {
    static const bool hasInstruction = __builtin_cpu_supports("sse4.2");
    return hasInstruction ? HardwareCrc(crc, bytes) : Crc32cBySoftware(crc, bytes);
}
#else
uint32_t Crc(uint32_t crc, std::span<const uint8_t> bytes) {
    return Crc32cBySoftware(crc, bytes);
}
#endif

}  // namespace

uint32_t ModuleChecksum(FilePieces file) {
    const std::span<const uint8_t> first = file.front();
    constexpr uint8_t kZeros[kChecksumFieldSize] = {};
    uint32_t crc = Crc(0xFFFFFFFF, first.first(kChecksumFieldOffset));
    crc = Crc(crc, kZeros);
    crc = Crc(crc, first.subspan(kChecksumFieldOffset + kChecksumFieldSize));
    for (const std::span<const uint8_t> piece : file.subspan(1)) crc = Crc(crc, piece);
    return ~crc;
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
