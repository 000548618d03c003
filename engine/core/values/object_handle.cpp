// The table of object handles and its collector. The search of low memory is conservative: bytes that merely look
// like a handle keep one entry alive a little longer, and no object, since a handle holds no reference.
#include "engine/core/values/object_handle.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/memory/low_memory.h"
#include "platform/memory/poison.h"

namespace kx {

namespace {

/// A handle is this byte, which is rare in data and never tops an address, above a 24-bit index.
constexpr uint8_t kTag = 0xC1;
constexpr int kIndexBits = 24;
constexpr ObjectHandle kFirstHandle = ObjectHandle{kTag} << kIndexBits;

/// A collection waits for this many new handles, and for more in proportion to the work it will take.
constexpr size_t kShortestInterval = 4096;
constexpr size_t kHandlesPerPageSearched = 64;

class HandleTable {
public:
    void* objectOf(ObjectHandle handle) const {
        const size_t index = handle - kFirstHandle;
        return index < entries_.size() ? entries_[index].object : nullptr;
    }

    ObjectHandle handleOf(void* object) {
        const auto known = indexes_.find(object);
        const uint32_t index = known != indexes_.end() ? known->second : add(object);
        entries_[index].isWanted = true;
        return kFirstHandle + index;
    }

    size_t size() const { return indexes_.size(); }

private:
    struct Entry {
        void* object = nullptr;
        /// Seen by this collection, or handed out since the last: it may be in a register, on its way to a slot.
        bool isWanted = false;
    };

    uint32_t add(void* object) {
        const size_t interval = std::max(kShortestInterval, platform::LowPagesInUse() * kHandlesPerPageSearched);
        if (++addedSinceCollection_ > interval) collect();
        if (unused_.empty()) {
            if (entries_.size() >> kIndexBits != 0) throw std::bad_alloc{};
            entries_.emplace_back();
            unused_.push_back(static_cast<uint32_t>(entries_.size() - 1));
        }
        const uint32_t index = unused_.back();
        indexes_.emplace(object, index);
        unused_.pop_back();
        entries_[index].object = object;
        return index;
    }

    void collect() {
        addedSinceCollection_ = 0;
        unused_.reserve(entries_.size());
        platform::ForEachLowRun([this](std::span<const std::byte> run) {
            markHandlesIn(reinterpret_cast<const uint8_t*>(run.data()), run.size());
        });
        for (uint32_t index = 0; index < entries_.size(); ++index) {
            Entry& entry = entries_[index];
            if (std::exchange(entry.isWanted, false) || entry.object == nullptr) continue;
            indexes_.erase(std::exchange(entry.object, nullptr));
            unused_.push_back(index);
        }
    }

    /// Records are packed, so a handle may start at any byte.
    KX_READS_POISON void markHandlesIn(const uint8_t* bytes, size_t size) {
        for (size_t top = sizeof(ObjectHandle) - 1; top < size; ++top) {
            if (bytes[top] != kTag) continue;
            const size_t index = bytes[top - 1] << 16 | bytes[top - 2] << 8 | bytes[top - 3];
            if (index < entries_.size()) entries_[index].isWanted = true;
        }
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> unused_;
    std::unordered_map<void*, uint32_t> indexes_;
    size_t addedSinceCollection_ = 0;
};

/// Never destroyed: a host may end its instances from a static destructor of its own.
HandleTable& Handles() {
    static HandleTable& table = *new HandleTable;
    return table;
}

}  // namespace

ObjectHandle HandleOfObject(void* object) {
    return object != nullptr ? Handles().handleOf(object) : 0;
}

void* ObjectOfHandle(ObjectHandle handle) noexcept {
    return handle != 0 ? Handles().objectOf(handle) : nullptr;
}

size_t ObjectHandleCount() noexcept {
    return Handles().size();
}

}  // namespace kx
