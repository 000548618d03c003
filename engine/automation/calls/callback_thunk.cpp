// A thunk is a jump in low memory that leads to a libffi closure, which lies too high for a Long. Nothing that a call
// passes through on its way to CallbackEntry is ever freed, so a late call, or one that races with us, is harmless.
#include "engine/automation/calls/callback_thunk.h"

#include <ffi.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <thread>
#include <utility>

#include "engine/automation/calls/call_interface.h"
#include "platform/memory/low_memory.h"
#include "platform/memory/poison.h"
#include "platform/memory/unaligned.h"

namespace kx::automation {

struct ThunkSlot {
    uint32_t address = 0;
    ffi_closure* closure = nullptr;
    void* closureCode = nullptr;
    /// Only this thread may look at `target`. It is no thread while the slot is not connected.
    std::atomic<std::thread::id> thread;
    ThunkTarget* target = nullptr;
    ThunkSlot* nextReleased = nullptr;
};

namespace {

// The first half of a page is stubs, written once and then made executable. Each jumps to the address in the cell at
// the same place in the second half, which stays writable.
constexpr size_t kStubSize = 16;
constexpr size_t kCellDistance = platform::kLowPageSize / 2;
constexpr size_t kStubsPerPage = kCellDistance / kStubSize;

/// A released address is given out again only when this many others have been released after it.
constexpr size_t kQuarantineLength = 16'384;

#ifndef __x86_64__
#error "WriteStub needs this processor's indirect jump"
#endif

void WriteStub(std::byte* stub) {
    // endbr64; jmp *distance(%rip)
    constexpr std::array<uint8_t, 6> kCode{0xF3, 0x0F, 0x1E, 0xFA, 0xFF, 0x25};
    constexpr std::byte kTrap{0xCC};
    std::fill_n(stub, kStubSize, kTrap);
    std::memcpy(stub, kCode.data(), kCode.size());
    Store<uint32_t>(stub + kCode.size(), kCellDistance - kCode.size() - sizeof(uint32_t));
}

std::byte* MakeStubPage() {
    std::byte* const page = platform::AllocateLowPages(1);
    if (page == nullptr) throw std::bad_alloc{};
    platform::Unpoison(page, platform::kLowPageSize);
    for (size_t index = 0; index < kStubsPerPage; ++index) WriteStub(page + index * kStubSize);
    if (mprotect(page, kCellDistance, PROT_READ | PROT_EXEC) == 0) return page;
    platform::FreeLowPages(page, 1);
    throw std::bad_alloc{};
}

void CallbackEntry(ffi_cif* description, void* result, void** arguments, void* data) noexcept {
    const ThunkSlot& slot = *static_cast<ThunkSlot*>(data);
    int64_t value = 0;
    if (slot.thread.load() != std::this_thread::get_id() || !slot.target->call(&value, arguments)) value = 0;

    // libffi wants whole numbers widened to a register.
    if (description->rtype == &ffi_type_sint16) Store<ffi_sarg>(result, Load<int16_t>(&value));
    if (description->rtype == &ffi_type_sint32) Store<ffi_sarg>(result, Load<int32_t>(&value));
    if (description->rtype == &ffi_type_float) Store<float>(result, Load<float>(&value));
}

class ThunkPool {
public:
    ThunkSlot& take() {
        if (releasedCount_ <= kQuarantineLength) return add();
        --releasedCount_;
        return *std::exchange(oldestReleased_, oldestReleased_->nextReleased);
    }

    void release(ThunkSlot& slot) noexcept {
        slot.thread = std::thread::id{};
        (releasedCount_++ == 0 ? oldestReleased_ : newestReleased_->nextReleased) = &slot;
        newestReleased_ = &slot;
    }

    /// One for each prototype that has ever been used.
    ffi_cif& descriptionOf(const std::vector<TypeCode>& prototype) {
        if (const auto known = signatures_.find(prototype); known != signatures_.end())
            return known->second.description;
        std::vector<ffi_type*> types(prototype.size());
        std::transform(prototype.begin(), prototype.end(), types.begin(), NativeTypeOf);
        // A Sub gives 0 to a caller that looks for a result.
        if (types[0] == &ffi_type_void) types[0] = &ffi_type_sint32;

        Signature& signature = signatures_[prototype];
        signature.types = std::move(types);
        ffi_prep_cif(&signature.description, FFI_DEFAULT_ABI, static_cast<unsigned>(prototype.size() - 1),
                     signature.types[0], signature.types.data() + 1);
        return signature.description;
    }

private:
    struct Signature {
        std::vector<ffi_type*> types;
        ffi_cif description;
    };

    ThunkSlot& add() {
        if (stubsLeft_ == 0) {
            nextStub_ = MakeStubPage();
            stubsLeft_ = kStubsPerPage;
        }
        ThunkSlot& slot = slots_.emplace_back();
        slot.closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &slot.closureCode));
        if (slot.closure == nullptr) {
            slots_.pop_back();
            throw std::bad_alloc{};
        }
        slot.address = SlotOf(nextStub_);
        Store<void*>(nextStub_ + kCellDistance, slot.closureCode);
        nextStub_ += kStubSize;
        --stubsLeft_;
        return slot;
    }

    std::deque<ThunkSlot> slots_;
    std::map<std::vector<TypeCode>, Signature> signatures_;
    std::byte* nextStub_ = nullptr;
    size_t stubsLeft_ = 0;
    ThunkSlot* oldestReleased_ = nullptr;
    ThunkSlot* newestReleased_ = nullptr;
    size_t releasedCount_ = 0;
};

/// Never destroyed: a script may have given a thunk to atexit.
ThunkPool& Thunks() {
    static ThunkPool& pool = *new ThunkPool;
    return pool;
}

}  // namespace

CallbackThunk::~CallbackThunk() {
    if (slot_ != nullptr) Thunks().release(*slot_);
}

bool CallbackThunk::CanReturn(TypeHandle type) {
    return !type.isArray() && (type.is(TypeCode::NoValue) || type.is(TypeCode::Integer) || type.is(TypeCode::Long) ||
                               type.is(TypeCode::Single));
}

bool CallbackThunk::CanTake(TypeHandle type) {
    return !type.isArray() && !type.is(TypeCode::NoValue) && NativeTypeOf(type.code()) != nullptr;
}

void CallbackThunk::connect(ThunkTarget& target, const std::vector<TypeCode>& prototype) {
    ffi_cif& description = Thunks().descriptionOf(prototype);
    if (slot_ == nullptr) slot_ = &Thunks().take();
    // This fails only for a calling convention other than the default one.
    ffi_prep_closure_loc(slot_->closure, &description, CallbackEntry, slot_, slot_->closureCode);
    slot_->target = &target;
    slot_->thread = std::this_thread::get_id();
}

uint32_t CallbackThunk::address() const {
    return slot_ != nullptr ? slot_->address : 0;
}

}  // namespace kx::automation
