// The kinds of symbol: values, procedures, types and their members, and labels. Classes are in class_symbol.h.
// Their public fields belong to the code that declares them; a symbol only resets them between compiles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/proc_record.h"
#include "engine/core/symbols/symbol.h"
#include "engine/core/symbols/symbol_table.h"
#include "engine/core/values/variant.h"

namespace kx {

// ---- Values and procedures ----

namespace var_flag {
inline constexpr uint16_t kReferenced = 0x0001;  ///< Used by the procedure being compiled.
inline constexpr uint16_t kHiddenDialog = 0x0002;
inline constexpr uint16_t kHeaderCompiled = 0x0010;  ///< Of a procedure: declared or defined.
inline constexpr uint16_t kStatic = 0x0020;
inline constexpr uint16_t kBuiltin = 0x0040;
inline constexpr uint16_t kMe = 0x0080;
inline constexpr uint16_t kRegistered = 0x0100;  ///< By the host.
}  // namespace var_flag

struct DimensionRecord {
    struct Bounds {
        int16_t lower = 0;
        int16_t upper = 0;
    };

    uint8_t count = 0;  ///< 0 while a dynamic array's number of dimensions is unknown.
    uint16_t elementSize = 0;
    std::vector<Bounds> bounds;  ///< First dimension first; empty for a dynamic array.
};

/// A variable, parameter or function result.
class moxVarSymbol : public moxSymbol {
public:
    moxVarSymbol(Instance& owner, bool permanent, std::string_view name, SymbolKind kind = SymbolKind::Variable)
        : moxSymbol(owner, permanent, name, kind) {}
    /// The instance is left without a default variable if this was it.
    ~moxVarSymbol() override;

    void Unbind() override {
        storageSlot = kUnbound;
        // Each script settles for itself how many dimensions a dynamic array has.
        if (type.isDynamicArray()) dimensions.count = 0;
    }
    void ClearMark() override { flags &= ~var_flag::kReferenced; }
    bool DropIfOrphanDependent(DroppedSymbols& dropped) override;
    void Unregister(moxSymbolTable& table) override;

    bool has(uint16_t flag) const { return (flags & flag) != 0; }

    uint16_t flags = 0;              ///< var_flag bits.
    int32_t storageSlot = kUnbound;  ///< The operand by which the module being compiled names it.
    uint16_t position = 0;           ///< Of a parameter, from 0.
    DimensionRecord dimensions;      ///< Of an array.
};

class moxConstSymbol : public moxVarSymbol {
public:
    moxConstSymbol(Instance& owner, bool permanent, std::string_view name)
        : moxVarSymbol(owner, permanent, name, SymbolKind::Constant) {}
    ~moxConstSymbol() override;

    void ReleaseValue() override;

    Variant value{};  ///< Owned: cleared with the symbol.
};

/// A builtin, a procedure of a script, or a routine of the host or of a library.
class moxExternProcSymbol : public moxVarSymbol {
public:
    moxExternProcSymbol(Instance& owner, bool permanent, std::string_view name)
        : moxVarSymbol(owner, permanent, name, SymbolKind::ExternalRoutine) {}

    ProcChain* procChain() override { return &signatures(); }
    void Unbind() override;
    bool DropIfOrphanDependent(DroppedSymbols& dropped) override;
    void Unregister(moxSymbolTable& table) override;

    /// The overloads. Those of a builtin are built from the catalogue when they are first asked for, and stay the
    /// oldest ones. Throws std::bad_alloc.
    ProcChain& signatures() {
        if (deferredBuiltin_ != kNoDeferredBuiltin) AddBuiltinSignatures(owner(), signatures_, deferredBuiltin_);
        return signatures_;
    }
    /// The catalogue rows of this name, from the row `id` on, are its first overloads.
    void deferBuiltinSignatures(uint16_t id) { deferredBuiltin_ = id; }

    TypeHandle declaredResultType;  ///< From the name's suffix; none for a Sub.

private:
    /// Whether the name has no overload left. Rows still in the catalogue count as overloads, though nothing else need
    /// look at them: a builtin uses no registered type, no temporary record and no binding of a compile.
    bool hasNoSignatures() const { return signatures_.empty() && deferredBuiltin_ == kNoDeferredBuiltin; }

    ProcChain signatures_;
    uint16_t deferredBuiltin_ = kNoDeferredBuiltin;
};

// ---- Members of types ----

/// A field of a record.
class moxTypeSymbol : public moxSymbol {
public:
    moxTypeSymbol(Instance& owner, bool permanent, std::string_view name, SymbolKind kind = SymbolKind::RecordField)
        : moxSymbol(owner, permanent, name, kind) {}

    uint16_t offset = 0;  ///< In the record; of a data type's member, its member number.
};

/// A field of a dialog record.
class moxDialogTypeSymbol : public moxTypeSymbol {
public:
    moxDialogTypeSymbol(Instance& owner, bool permanent, std::string_view name)
        : moxTypeSymbol(owner, permanent, name) {}
};

/// A method or property of a class.
class moxMethodSymbol : public moxTypeSymbol {
public:
    moxMethodSymbol(Instance& owner, bool permanent, std::string_view name)
        : moxTypeSymbol(owner, permanent, name, SymbolKind::ExternalRoutine) {}

    ProcChain* procChain() override { return &signatures; }
    void Unbind() override { signatures.unbind(); }

    ProcChain signatures;
};

/// A data member or routine of an abstract data type.
class moxAdtTypeSymbol : public moxTypeSymbol {
public:
    moxAdtTypeSymbol(Instance& owner, bool permanent, std::string_view name)
        : moxTypeSymbol(owner, permanent, name, SymbolKind::ExternalRoutine) {}

    ProcChain* procChain() override { return &signatures; }
    void Unbind() override { signatures.unbind(); }

    bool isDataMember = false;  ///< Then `type` and `offset` mean something.
    ProcChain signatures;
};

// ---- Types ----

namespace type_symbol_flag {
inline constexpr uint16_t kRegistered = 0x0100;  ///< A record type that the host has completed.
}  // namespace type_symbol_flag

/// A type with members and a number. As it stands, a record or user dialog type.
class moxProcSymbol : public moxSymbol {
public:
    /// Throws std::bad_alloc when the instance has no number left.
    moxProcSymbol(Instance& owner, bool permanent, std::string_view name);
    ~moxProcSymbol() override;

    uint16_t number() const { return number_; }
    const moxSymbolTable& members() const { return members_; }

    void Unbind() override;
    bool DropIfOrphanDependent(DroppedSymbols& dropped) override;
    void Unregister(moxSymbolTable& table) override;

    moxSymbol* FindMember(std::string_view name) { return FindMemberHashed(name, SymbolNameHash(name)); }
    virtual moxSymbol* FindMemberHashed(std::string_view name, uint16_t hash);
    virtual moxSymbol& AddMember(std::unique_ptr<moxSymbol> member);
    /// Deletes the member; loaded modules can no longer call it.
    virtual void RemoveMember(moxSymbol& member);
    void ReserveMembers(size_t count) { members_.reserve(count); }

    uint16_t size = 0;                   ///< The storage that a value takes.
    int16_t descriptorIndex = kUnbound;  ///< Its type descriptor in the module being compiled.
    uint16_t storageFlags = 0;           ///< Those of its members together; valid beside a descriptor index.
    uint16_t flags = 0;                  ///< type_symbol_flag bits.

protected:
    virtual bool dependsOnOrphan(moxSymbol& member) const;

    moxSymbolTable members_;

private:
    uint16_t number_;
};

/// An abstract data type: a 32-bit value that four routines of a library look after.
class moxAdtProcSymbol : public moxProcSymbol {
public:
    enum Routine { kLifetime, kReadMember, kWriteMember, kAssign, kRoutineCount };

    using moxProcSymbol::moxProcSymbol;

    void Unbind() override;

    int32_t applicationValue = 0;
    std::array<std::shared_ptr<ProcRecord>, kRoutineCount> routines;

protected:
    bool dependsOnOrphan(moxSymbol& member) const override;
};

/// A dialog of the host application.
class moxAppDialogSymbol : public moxProcSymbol {
public:
    using moxProcSymbol::moxProcSymbol;

    int16_t dialogValue = 0;
};

// ---- The compiler's own names ----

class moxLabelSymbol : public moxSymbol {
public:
    using moxSymbol::moxSymbol;

    int32_t number = 0;  ///< Under which the compiler keeps its position and the jumps that wait for it.
};

/// True when `type` names a type that has been unregistered.
bool IsOrphanType(const Instance& instance, TypeHandle type);
/// True when any result or argument of `signatures` is of such a type.
bool UsesOrphanType(const Instance& instance, const ProcChain& signatures);

}  // namespace kx
