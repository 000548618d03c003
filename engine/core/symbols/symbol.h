// The root of the symbol family: what every name known to an instance has in common.
// A symbol is owned by the one table that holds it; a permanent symbol outlives compiles, the others die with theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/values/type_handle.h"

namespace kx {

class Instance;
class moxSymbolTable;

enum class SymbolKind : uint16_t {
    Other = 0,            ///< Labels and libraries.
    ExternalRoutine = 1,  ///< Anything callable: it has signatures().
    Parameter = 2,
    FunctionResult = 5,
    ProcedureLike = 6,  ///< Owns members: record and dialog types, classes, data types.
    RecordField = 7,
    Constant = 8,
    Variable = 9,
    Placeholder = 10,  ///< Remembers that the host's resolvers did not know the name.
};

enum class SymbolScope : uint16_t {
    Unset = 0,
    Global = 1,
    Module = 2,
    Local = 4,
    Orphan = 8,  ///< Unregistered, and kept until the next clean-up for whatever still names it.
};

/// An index that the compile in progress has not assigned yet.
inline constexpr int16_t kUnbound = -1;

class ProcChain;

/// What a clean-up has removed. The host is told once the tables are in order again, so that it may change them.
struct DroppedSymbol {
    bool isType;
    std::string name;
    std::optional<std::string> member;
};
using DroppedSymbols = std::vector<DroppedSymbol>;

class moxSymObject {
public:
    moxSymObject() = default;
    moxSymObject(const moxSymObject&) = delete;
    moxSymObject& operator=(const moxSymObject&) = delete;
    virtual ~moxSymObject() = default;
};

class moxSymbol : public moxSymObject {
public:
    /// An empty name makes an unnamed symbol, such as a class's default member.
    moxSymbol(Instance& owner, bool permanent, std::string_view name, SymbolKind kind = SymbolKind::Other)
        : kind(kind), owner_(owner), name_(name), permanent_(permanent) {}

    const std::string& name() const { return name_; }
    Instance& owner() const { return owner_; }
    bool isPermanent() const { return permanent_; }

    /// This symbol as a `Derived`, or null when it is something else.
    template <class Derived>
    Derived* as() {
        return dynamic_cast<Derived*>(this);
    }
    template <class Derived>
    const Derived* as() const {
        return dynamic_cast<const Derived*>(this);
    }

    /// The overloads of a procedure, method or data-type routine; null for a symbol that cannot be called.
    virtual ProcChain* procChain() { return nullptr; }

    /// Notes that the compile in progress refers to this symbol.
    virtual void MarkReferenced() {}
    /// Forgets the indexes that a compile assigned. Every permanent symbol gets this at the end of a compile.
    virtual void Unbind() {}
    /// Clears the marks that the procedure just compiled left.
    virtual void ClearMark() {}
    /// Releases a held value while the classes it may need still exist.
    virtual void ReleaseValue() {}
    /// Takes this symbol out when it depends on an unregistered type, and notes that.
    /// True when it became an orphan itself. The symbol may have been deleted on return.
    virtual bool DropIfOrphanDependent(DroppedSymbols& /*dropped*/) { return false; }
    /// Leaves `table` at the host's request. The symbol may have been deleted on return.
    virtual void Unregister(moxSymbolTable& /*table*/) {}

    TypeHandle type;  ///< The declared type; for a type, its own handle.
    SymbolKind kind;
    SymbolScope scope = SymbolScope::Unset;

private:
    friend class moxSymbolTable;

    Instance& owner_;
    std::string name_;
    bool permanent_;
    uint16_t hash_ = 0;
    moxSymbolTable* table_ = nullptr;
    moxSymbol* nextInBucket_ = nullptr;
    moxSymbol* previous_ = nullptr;
    moxSymbol* next_ = nullptr;
};

/// The symbol's type handle, or the failure type for no symbol.
TypeHandle GetSymbolType(const moxSymbol* symbol);

}  // namespace kx
