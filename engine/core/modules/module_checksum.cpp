#include "engine/core/modules/module_checksum.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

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

uint32_t Crc32cBySoftware(uint32_t crc, std::span<const uint8_t> bytes, uint8_t mask) {
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    const uint64_t wideMask = uint64_t{0x0101010101010101} * mask;
    for (; left >= 8; left -= 8, at += 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        word ^= wideMask ^ crc;
        crc = kTables[7][word & 0xFF] ^ kTables[6][(word >> 8) & 0xFF] ^ kTables[5][(word >> 16) & 0xFF] ^
              kTables[4][(word >> 24) & 0xFF] ^ kTables[3][(word >> 32) & 0xFF] ^ kTables[2][(word >> 40) & 0xFF] ^
              kTables[1][(word >> 48) & 0xFF] ^ kTables[0][word >> 56];
    }
    for (; left > 0; --left, ++at) crc = kTables[0][(crc ^ *at ^ mask) & 0xFF] ^ (crc >> 8);
    return crc;
}

namespace {

#if defined(__x86_64__)
/// A mask of zero is the usual case, and is not applied: most of the count goes on the few steps of each word.
template <bool kIsMasked>
[[gnu::target("sse4.2")]] uint32_t HardwareCrc(uint32_t crc, std::span<const uint8_t> bytes, uint8_t mask) {
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    const uint64_t wideMask = uint64_t{0x0101010101010101} * mask;
    const auto wordAt = [&](size_t offset) {
        uint64_t word;
        std::memcpy(&word, at + offset, sizeof word);
        return kIsMasked ? word ^ wideMask : word;
    };
    uint64_t wide = crc;
    for (; left >= 32; left -= 32, at += 32) {
        wide = __builtin_ia32_crc32di(wide, wordAt(0));
        wide = __builtin_ia32_crc32di(wide, wordAt(8));
        wide = __builtin_ia32_crc32di(wide, wordAt(16));
        wide = __builtin_ia32_crc32di(wide, wordAt(24));
    }
    for (; left >= 8; left -= 8, at += 8) wide = __builtin_ia32_crc32di(wide, wordAt(0));
    crc = static_cast<uint32_t>(wide);
    for (; left > 0; --left, ++at) crc = __builtin_ia32_crc32qi(crc, *at ^ mask);
    return crc;
}

/// Asked of the processor itself: __builtin_cpu_supports would bring in a constructor that surveys every feature of
/// the processor in each process that loads the library, whether it reads a module or not. Out of line, since cpuid
/// takes registers that the sum would otherwise not have to save.
[[gnu::noinline]] bool HasCrcInstruction() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSE4_2) != 0;
}

uint32_t Crc(uint32_t crc, std::span<const uint8_t> bytes, uint8_t mask) {
    static const bool hasInstruction = HasCrcInstruction();
    if (!hasInstruction) return Crc32cBySoftware(crc, bytes, mask);
    return mask != 0 ? HardwareCrc<true>(crc, bytes, mask) : HardwareCrc<false>(crc, bytes, mask);
}
#else
uint32_t Crc(uint32_t crc, std::span<const uint8_t> bytes, uint8_t mask) {
    return Crc32cBySoftware(crc, bytes, mask);
}
#endif

}  // namespace

uint32_t ModuleChecksum(FilePieces file, uint8_t mask) {
    const std::span<const uint8_t> first = file.front();
    constexpr uint8_t kZeros[kChecksumFieldSize] = {};
    uint32_t crc = Crc(0xFFFFFFFF, first.first(kChecksumFieldOffset), mask);
    crc = Crc(crc, kZeros, 0);
    crc = Crc(crc, first.subspan(kChecksumFieldOffset + kChecksumFieldSize), mask);
    for (const std::span<const uint8_t> piece : file.subspan(1)) crc = Crc(crc, piece, mask);
    return ~crc;
}

void SealModule(std::span<uint8_t> header, FilePieces file) {
    const uint32_t checksum = ModuleChecksum(file);
    std::copy(kChecksumMark.begin(), kChecksumMark.end(), &header[kChecksumFieldOffset]);
    std::memcpy(&header[kChecksumOffset], &checksum, sizeof checksum);
}

bool IsIntact(FilePieces file, uint8_t mask) {
    std::array<uint8_t, kChecksumFieldSize> field;
    const auto stored = file.front().subspan(kChecksumFieldOffset, kChecksumFieldSize);
    std::transform(stored.begin(), stored.end(), field.begin(), [&](uint8_t byte) { return byte ^ mask; });
    if (!std::equal(kChecksumMark.begin(), kChecksumMark.end(), field.begin())) return false;
    uint32_t checksum;
    std::memcpy(&checksum, &field[kChecksumOffset - kChecksumFieldOffset], sizeof checksum);
    return checksum == ModuleChecksum(file, mask);
}

}  // namespace kx::module_file
