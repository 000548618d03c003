// The name table is a chained hash table threaded through its symbols, so holding one costs no allocation.
#include "engine/core/symbols/symbol_table.h"

#include <algorithm>
#include <array>

#include "engine/core/symbols/symbol_classes.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

constexpr size_t kHashedLength = 39;
constexpr size_t kFirstBucketCount = 13;
constexpr size_t kMaxSymbolNumbers = 10880;

bool HasOddDivisor(size_t number) {
    for (size_t divisor = 3; divisor * divisor <= number; divisor += 2) {
        if (number % divisor == 0) return true;
    }
    return false;
}

// Every character of every name that is looked up is folded, so the folding is a table.
constexpr std::array<uint8_t, 256> kLowerCase = [] {
    std::array<uint8_t, 256> lower{};
    for (size_t byte = 0; byte < lower.size(); ++byte) {
        lower[byte] = static_cast<uint8_t>(platform::ToLower(static_cast<char>(byte)));
    }
    return lower;
}();

// One loop for each kind of hash, since the folding of case would otherwise be decided at every character.
template <bool kExact>
uint16_t HashOf(std::string_view name) {
    const auto byteAt = [&](size_t position) {
        const auto byte = static_cast<uint8_t>(name[position]);
        return kExact ? byte : kLowerCase[byte];
    };

    uint16_t hash = byteAt(0) ^ (byteAt(0) << 5);
    int shift = 8;
    for (size_t position = 1; position < name.size(); ++position) {
        hash = static_cast<uint16_t>((hash << shift) + hash) ^ byteAt(position);
        shift = shift == 1 ? 8 : shift - 1;
    }
    return hash;
}

}  // namespace

uint16_t SymbolNameHash(std::string_view name, bool exact) {
    if (name.empty()) return 0;
    return exact ? HashOf<true>(name) : HashOf<false>(name.substr(0, kHashedLength));
}

size_t NextPrime(size_t n) {
    size_t candidate = n | 1;
    while (HasOddDivisor(candidate)) candidate += 2;
    return candidate;
}

moxSymbol* moxSymbolTable::findHashed(std::string_view name, uint16_t hash) const {
    if (empty() || name.empty()) return nullptr;
    for (moxSymbol* symbol = buckets_[hash % buckets_.size()]; symbol; symbol = symbol->nextInBucket_) {
        if (symbol->hash_ == hash && platform::EqualsIgnoringCase(symbol->name_, name)) return symbol;
    }
    return nullptr;
}

void moxSymbolTable::link(std::unique_ptr<moxSymbol> owned) {
    reserve(1);
    owned->hash_ = SymbolNameHash(owned->name_, exactHash_);
    moxSymbol* namesake = findHashed(owned->name_, owned->hash_);
    if (namesake && namesake->kind == SymbolKind::Placeholder) remove(*namesake);

    moxSymbol& symbol = *owned.release();
    appendToBucket(symbol);
    symbol.previous_ = last_;
    symbol.next_ = nullptr;
    (last_ ? last_->next_ : first_) = &symbol;
    last_ = &symbol;
    ++size_;
}

// At the end, so that the earlier of two namesakes is the one found. Nobody looks for an unnamed symbol,
// and a compile makes thousands of them: they stay out of the buckets.
void moxSymbolTable::appendToBucket(moxSymbol& symbol) {
    symbol.table_ = this;
    symbol.nextInBucket_ = nullptr;
    if (symbol.name_.empty()) return;
    moxSymbol** link = &buckets_[symbol.hash_ % buckets_.size()];
    while (*link) link = &(*link)->nextInBucket_;
    *link = &symbol;
}

std::unique_ptr<moxSymbol> moxSymbolTable::remove(moxSymbol& symbol) {
    if (symbol.table_ != this) return nullptr;
    if (!symbol.name_.empty()) {
        moxSymbol** link = &buckets_[symbol.hash_ % buckets_.size()];
        while (*link != &symbol) link = &(*link)->nextInBucket_;
        *link = symbol.nextInBucket_;
    }
    (symbol.previous_ ? symbol.previous_->next_ : first_) = symbol.next_;
    (symbol.next_ ? symbol.next_->previous_ : last_) = symbol.previous_;
    symbol.table_ = nullptr;
    --size_;
    return std::unique_ptr<moxSymbol>{&symbol};
}

void moxSymbolTable::reserve(size_t count) {
    if (size_ + count <= buckets_.size()) return;
    const size_t wanted = std::max({kFirstBucketCount, size_ + count, 2 * buckets_.size()});
    buckets_ = std::vector<moxSymbol*>(NextPrime(wanted));
    for (moxSymbol& symbol : *this) appendToBucket(symbol);
}

void moxSymbolTable::clear() {
    while (first_) remove(*first_);
}

void SymbolTableUnbindAll(moxSymbolTable& table) {
    for (moxSymbol& symbol : table) symbol.Unbind();
}

void SymbolTableResetAll(moxSymbolTable& table) {
    for (moxSymbol& symbol : table) symbol.ClearMark();
}

void SymbolTableReleaseValues(moxSymbolTable& table) {
    for (moxSymbol& symbol : table) symbol.ReleaseValue();
}

bool SymbolTableDropOrphanDependents(moxSymbolTable& table, DroppedSymbols& dropped) {
    bool moved = false;
    for (moxSymbol& symbol : table) moved |= symbol.DropIfOrphanDependent(dropped);
    return moved;
}

uint16_t moxSymbolIndex::add(moxProcSymbol& symbol, bool permanent) {
    prepareFreeNumber();
    if (free_.empty()) return 0;
    const uint16_t number = free_.back();
    if (!permanent) {
        // releasePending runs in destructors, so the room to give the numbers back is taken now.
        const size_t room = free_.size() + pending_.size() + 1;
        if (free_.capacity() < room) free_.reserve(std::max(room, 2 * free_.capacity()));
        pending_.push_back(number);
    }
    free_.pop_back();
    slots_[number].symbol = &symbol;
    return number;
}

void moxSymbolIndex::prepareFreeNumber() {
    if (slots_.empty()) slots_.emplace_back();
    // A number that something still names waits until it is let go.
    while (!free_.empty() && slots_[free_.back()].holds != 0) {
        slots_[free_.back()].waitsForRelease = true;
        free_.pop_back();
    }
    while (retiredHead_ < retired_.size() && slots_[retired_[retiredHead_]].holds != 0) {
        slots_[retired_[retiredHead_++]].waitsForRelease = true;
    }
    if (!free_.empty()) return;

    free_.reserve(1);
    if (slots_.size() < kMaxSymbolNumbers) {
        // The room first: a free number must always have its slot and its place among the retired ones.
        const size_t count = slots_.size() + 1;
        if (retired_.capacity() < count) retired_.reserve(std::max(count, 2 * retired_.capacity()));
        slots_.emplace_back();
        free_.push_back(static_cast<uint16_t>(slots_.size() - 1));
    } else if (retiredHead_ < retired_.size()) {
        free_.push_back(retired_[retiredHead_++]);
    }
}

void moxSymbolIndex::forget(uint16_t number, const moxProcSymbol& symbol) noexcept {
    if (find(number) != &symbol) return;
    slots_[number].symbol = nullptr;
    // A compile's numbers come back through releasePending.
    if (symbol.isPermanent()) retire(number);
}

void moxSymbolIndex::releasePending() noexcept {
    for (uint16_t number : pending_) slots_[number].symbol = nullptr;
    // The first handed out goes out first again, so that a repeated compile numbers its types alike.
    free_.insert(free_.end(), pending_.rbegin(), pending_.rend());
    pending_.clear();
}

void moxSymbolIndex::hold(uint16_t number) noexcept {
    if (number != 0 && number < slots_.size()) ++slots_[number].holds;
}

void moxSymbolIndex::release(uint16_t number) noexcept {
    if (number == 0 || number >= slots_.size() || slots_[number].holds == 0) return;
    Slot& slot = slots_[number];
    if (--slot.holds != 0 || !slot.waitsForRelease) return;
    slot.waitsForRelease = false;
    retire(number);
}

void moxSymbolIndex::retire(uint16_t number) noexcept {
    Slot& slot = slots_[number];
    if (slot.holds != 0) {
        slot.waitsForRelease = true;
        return;
    }
    // Every number has its room, so a full vector has taken numbers at its front, and moving the others down frees it.
    if (retired_.size() == retired_.capacity()) {
        retired_.erase(retired_.begin(), retired_.begin() + static_cast<ptrdiff_t>(retiredHead_));
        retiredHead_ = 0;
    }
    retired_.push_back(number);
}

}  // namespace kx
