// The engine's name table, and the index that numbers types so that a type handle can name one.
// A table owns its symbols, finds them ignoring case, and iterates in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/symbols/symbol.h"

namespace kx {

class moxProcSymbol;

/// The hash of the first 39 characters in lower case or, when `exact`, of the whole name as it stands.
/// It enters the signatures stored in compiled modules, so it can never change.
uint16_t SymbolNameHash(std::string_view name, bool exact = false);

/// The smallest odd number from `n` on that is 1 or a prime.
size_t NextPrime(size_t n);

class moxSymbolTable : public moxSymObject {
public:
    /// Looks one symbol ahead, so that a loop may remove or delete the symbol it is visiting.
    class Iterator {
    public:
        explicit Iterator(moxSymbol* symbol) : current_(symbol), next_(symbol ? symbol->next_ : nullptr) {}
        moxSymbol& operator*() const { return *current_; }
        Iterator& operator++() { return *this = Iterator{next_}; }
        bool operator==(const Iterator& other) const { return current_ == other.current_; }

    private:
        moxSymbol* current_;
        moxSymbol* next_;
    };

    /// With `exactHash`, names that differ in case are different names.
    explicit moxSymbolTable(bool exactHash = false) : exactHash_(exactHash) {}
    ~moxSymbolTable() override { clear(); }

    /// The earliest symbol of that name, placeholders included; null when there is none.
    moxSymbol* find(std::string_view name) const { return findHashed(name, SymbolNameHash(name, exactHash_)); }
    moxSymbol* findHashed(std::string_view name, uint16_t hash) const;

    /// Takes `symbol` over, in place of a placeholder of its name; other duplicates are the caller's business.
    /// An unnamed symbol is owned like the others, but no lookup finds it.
    template <class Symbol>
    Symbol& insert(std::unique_ptr<Symbol> symbol) {
        Symbol& inserted = *symbol;
        link(std::move(symbol));
        return inserted;
    }

    /// Hands that very symbol back (so dropping the result deletes it); null when this table does not hold it.
    std::unique_ptr<moxSymbol> remove(moxSymbol& symbol);

    /// Makes room for `count` more symbols.
    void reserve(size_t count);
    /// Deletes every symbol.
    void clear();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Iterator begin() const { return Iterator{first_}; }
    Iterator end() const { return Iterator{nullptr}; }

private:
    void link(std::unique_ptr<moxSymbol> symbol);
    void appendToBucket(moxSymbol& symbol);

    std::vector<moxSymbol*> buckets_;
    moxSymbol* first_ = nullptr;
    moxSymbol* last_ = nullptr;
    size_t size_ = 0;
    bool exactHash_;
};

void SymbolTableUnbindAll(moxSymbolTable& table);
/// ClearMark on every symbol.
void SymbolTableResetAll(moxSymbolTable& table);
void SymbolTableReleaseValues(moxSymbolTable& table);
/// DropIfOrphanDependent on every symbol; true when any became an orphan.
bool SymbolTableDropOrphanDependents(moxSymbolTable& table, DroppedSymbols& dropped);

/// Numbers the types of an instance. 0 names nothing. A compile's numbers come back when it ends, and are handed out
/// again first. The number of a permanent type comes back once the type is gone and nothing holds the number: loaded
/// modules and Globals hold the numbers of the classes that they use. An object that a Variant keeps may still carry
/// a number that was given up, so such numbers wait at the back, and go out again only when no fresh one is left.
class moxSymbolIndex : public moxSymObject {
public:
    /// A number for `symbol`, or 0 when all are taken.
    uint16_t add(moxProcSymbol& symbol, bool permanent);
    /// The symbol of that number is gone. Needs no memory.
    void forget(uint16_t number, const moxProcSymbol& symbol) noexcept;
    /// Makes the numbers of module-local symbols available again. Needs no memory.
    void releasePending() noexcept;

    /// Something names the type by its number, which must not name another while it does. Needs no memory.
    void hold(uint16_t number) noexcept;
    void release(uint16_t number) noexcept;

    moxProcSymbol* find(uint16_t number) const { return number < slots_.size() ? slots_[number].symbol : nullptr; }

private:
    struct Slot {
        moxProcSymbol* symbol = nullptr;
        uint32_t holds = 0;
        bool waitsForRelease = false;  ///< Free but for its holds; it joins the retired numbers with the last one.
    };

    /// Puts a number that nothing names any more at the back of the retired ones.
    void retire(uint16_t number) noexcept;
    /// Leaves a number that add may take at the back of free_, unless none is left.
    void prepareFreeNumber();

    std::vector<Slot> slots_;
    std::vector<uint16_t> pending_;
    std::vector<uint16_t> free_;
    /// Oldest first, from `retiredHead_` on. Its room is taken with each new slot, since destructors add to it.
    std::vector<uint16_t> retired_;
    size_t retiredHead_ = 0;
};

}  // namespace kx
