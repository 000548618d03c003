// The checksum in a module file's header, which refuses a file that was changed after it was written: it covers every
// byte up to the end that the header gives, with its own field counted as zero. It cannot tell a file that was
// written wrong; that is the verifier's to find.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx::module_file {

/// Bytes 1 to 3 of the header; the checksum follows in bytes 4 to 7. A file without them is refused like a damaged one.
inline constexpr std::array<uint8_t, 3> kChecksumMark = {'C', 'R', 'C'};
inline constexpr size_t kChecksumFieldOffset = 1;
inline constexpr size_t kChecksumFieldSize = 7;

/// A file in consecutive pieces, the first of which holds at least the header.
using FilePieces = std::span<const std::span<const uint8_t>>;

// Each function that reads a file takes a `mask` with which every byte of it is stored XORed: 0xFF for the
// complemented streams of a script file, so that they need not be copied to be checked.

/// The running register of a CRC-32C (reflected polynomial 0x82F63B78), worked out without the processor's
/// instruction, which the checksum uses where there is one.
uint32_t Crc32cBySoftware(uint32_t crc, std::span<const uint8_t> bytes, uint8_t mask = 0);

/// The CRC-32C of the file, with the checksum field counted as zero: started at all ones and inverted at the end.
uint32_t ModuleChecksum(FilePieces file, uint8_t mask = 0);

/// Writes the mark and the checksum of `file` into `header`, the first bytes of its first piece.
void SealModule(std::span<uint8_t> header, FilePieces file);

/// Whether the file is as it was written: it has the mark, and its checksum holds.
bool IsIntact(FilePieces file, uint8_t mask = 0);

}  // namespace kx::module_file
