// The page allocator. Address space is mapped a piece at a time, the first time a page of that piece is wanted, and is
// then kept. A piece that turns out to belong to someone else is written off.
#include "platform/memory/low_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/memory/poison.h"

namespace kx::platform {

namespace {

constexpr size_t kPagesPerPiece = 64;
constexpr size_t kPieceSize = kPagesPerPiece * kLowPageSize;
/// Small numbers are never addresses, and neither are those so high that an offset would overflow a Long.
constexpr size_t kFirstPiece = 16;
constexpr size_t kEndPiece = kLowMemoryEnd / kPieceSize - 1;
constexpr size_t kEndPage = kEndPiece * kPagesPerPiece;
constexpr uint64_t kAllPages = ~uint64_t{0};

enum class PieceState : uint8_t { Unmapped, Ours, Foreign };

struct Piece {
    uint64_t taken;  ///< A bit for each page; all of them in a foreign piece.
    PieceState state;
};

std::array<Piece, kEndPiece> pieces;
size_t firstPieceWithRoom = kFirstPiece;
size_t pagesInUse = 0;

std::byte* AddressOf(size_t page) {
    return PointerAt<std::byte>(static_cast<uint32_t>(page * kLowPageSize));
}

/// The first page from `page` on that is taken, or that is free; `end` if there is none before it.
size_t FindPage(size_t page, size_t end, bool taken) {
    while (page < end) {
        const uint64_t bits = pieces[page / kPagesPerPiece].taken;
        const uint64_t candidates = (taken ? bits : ~bits) >> page % kPagesPerPiece;
        if (candidates != 0) return std::min(end, page + std::countr_zero(candidates));
        page += kPagesPerPiece - page % kPagesPerPiece;
    }
    return end;
}

std::optional<size_t> FindFreeRun(size_t count) {
    while (firstPieceWithRoom < kEndPiece && pieces[firstPieceWithRoom].taken == kAllPages) ++firstPieceWithRoom;
    for (size_t page = firstPieceWithRoom * kPagesPerPiece;;) {
        const size_t first = FindPage(page, kEndPage, false);
        if (count > kEndPage - first) return std::nullopt;
        page = FindPage(first, first + count, true);
        if (page == first + count) return first;
    }
}

void MarkRun(size_t first, size_t count, bool taken) {
    for (size_t page = first; page < first + count; ++page) {
        uint64_t& bits = pieces[page / kPagesPerPiece].taken;
        const uint64_t bit = uint64_t{1} << page % kPagesPerPiece;
        bits = taken ? bits | bit : bits & ~bit;
    }
}

/// The piece stays unmapped when the system is out of memory.
void MapPiece(size_t index) {
    void* wanted = AddressOf(index * kPagesPerPiece);
    void* mapped =
        mmap(wanted, kPieceSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped == wanted) {
        pieces[index].state = PieceState::Ours;
        Poison(mapped, kPieceSize);
        return;
    }
    if (mapped == MAP_FAILED && errno == ENOMEM) return;
    // An old kernel, or an emulator, takes the address for a hint.
    if (mapped != MAP_FAILED) munmap(mapped, kPieceSize);
    pieces[index] = {kAllPages, PieceState::Foreign};
}

/// Ours when the whole run is mapped, else the state of the first piece that is not.
PieceState MapRun(size_t first, size_t count) {
    for (size_t index = first / kPagesPerPiece; index <= (first + count - 1) / kPagesPerPiece; ++index) {
        if (pieces[index].state == PieceState::Unmapped) MapPiece(index);
        if (pieces[index].state != PieceState::Ours) return pieces[index].state;
    }
    return PieceState::Ours;
}

}  // namespace

std::byte* AllocateLowPages(size_t count) noexcept {
    if (count == 0) return nullptr;
    while (const std::optional<size_t> first = FindFreeRun(count)) {
        const PieceState state = MapRun(*first, count);
        if (state == PieceState::Unmapped) break;
        if (state == PieceState::Foreign) continue;
        MarkRun(*first, count, true);
        pagesInUse += count;
        return AddressOf(*first);
    }
    return nullptr;
}

void FreeLowPages(std::byte* pages, size_t count) noexcept {
    const size_t first = SlotOf(pages) / kLowPageSize;
    MarkRun(first, count, false);
    pagesInUse -= count;
    firstPieceWithRoom = std::min(firstPieceWithRoom, first / kPagesPerPiece);
    Poison(pages, count * kLowPageSize);
    // Short runs are about to be used again, and are not worth a system call.
    if (count >= kPagesPerPiece) madvise(pages, count * kLowPageSize, MADV_DONTNEED);
}

size_t LowPagesInUse() noexcept {
    return pagesInUse;
}

void ForEachLowRun(const std::function<void(std::span<const std::byte>)>& visit) {
    const auto isInUse = [](size_t page) {
        const Piece& piece = pieces[page / kPagesPerPiece];
        return piece.state == PieceState::Ours && (piece.taken >> page % kPagesPerPiece & 1) != 0;
    };
    for (size_t page = 0; (page = FindPage(page, kEndPage, true)) < kEndPage; ++page) {
        const size_t first = page;
        while (page < kEndPage && isInUse(page)) ++page;
        if (page > first) visit({AddressOf(first), (page - first) * kLowPageSize});
    }
}

LowBuffer::LowBuffer(size_t size) noexcept {
    std::byte* pages = AllocateLowPages(LowPagesFor(size));
    if (pages == nullptr) return;
    Unpoison(pages, size);
    std::memset(pages, 0, size);
    bytes_ = {pages, size};
}

LowBuffer::~LowBuffer() {
    if (!bytes_.empty()) FreeLowPages(bytes_.data(), LowPagesFor(bytes_.size()));
}

}  // namespace kx::platform
