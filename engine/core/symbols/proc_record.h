// The signature of one callable routine, and the chain of them that makes up a name's overloads.
// Loaded modules share ownership of the records they call, so a record may outlive its symbol.
#pragma once

#include <kx/classes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/symbols/name_list.h"
#include "engine/core/symbols/symbol.h"
#include "engine/core/values/type_handle.h"

namespace kx {

/// How a routine is reached.
enum class RoutineKind : uint16_t {
    TableSlot = 0,           ///< Entry `routineNumber` of the object's table of operations.
    AlternateTableSlot = 1,  ///< The same, but not allowed for special members.
    Address = 2,
    AlternateAddress = 3,  ///< The same, but not allowed for special members.
    Dispatch = 4,          ///< A dispatch call of the member `routineValue`.
    Builtin = 252,         ///< Catalogue entry `routineNumber`.
    Script = 253,          ///< A procedure of this or another script.
    Reserved = 254,
    Library = 255,  ///< An entry of a shared object.
};

/// Bits, so that a search can ask for several.
namespace invoke_kind {
inline constexpr uint16_t kMethod = MOX_INVOKE_METHOD;
inline constexpr uint16_t kGet = MOX_INVOKE_GET;
inline constexpr uint16_t kPut = MOX_INVOKE_PUT;
inline constexpr uint16_t kPutByReference = MOX_INVOKE_PUTREF;
}  // namespace invoke_kind

namespace convention {
inline constexpr uint16_t kLibrary = 1;          ///< What Declare ... Lib gets.
inline constexpr uint16_t kDeclaredScript = 12;  ///< Declared in this script and not defined yet.
inline constexpr uint16_t kBuiltin = 13;
inline constexpr uint16_t kExternalScript = 14;
inline constexpr uint16_t kDefinedScript = 15;
inline constexpr uint16_t kFirstSpecial = 26;  ///< 26 to 29 are for the special members of classes.
inline constexpr uint16_t kCount = 30;

/// The engine's own procedures: builtins and scripts.
constexpr bool IsInternal(uint16_t code) {
    return code >= kDeclaredScript && code <= kDefinedScript;
}
constexpr bool IsSpecial(uint16_t code) {
    return code >= kFirstSpecial && code < kCount;
}
}  // namespace convention

namespace proc_flag {
inline constexpr uint16_t kObsolete = 0x0002;  ///< Chosen only when no other overload will do.
inline constexpr uint16_t kCheckedAtCompileTime = 0x0008;
inline constexpr uint16_t kReturnsNewValue = 0x0010;  ///< A data-type result that the statement must release.
inline constexpr uint16_t kTemporary = 0x0040;        ///< Dropped from its class at the end of the compile.
inline constexpr uint16_t kCompareBinary = 0x0080;
inline constexpr uint16_t kCompareText = 0x0100;
inline constexpr uint16_t kHasResultParameter = 0x0400;
inline constexpr uint16_t kClassMember = 0x0800;
inline constexpr uint16_t kDataTypeRoutine = 0x1000;
inline constexpr uint16_t kHiddenObject = 0x2000;  ///< The first argument is the object.
inline constexpr uint16_t kPreferred = 0x4000;
}  // namespace proc_flag

struct ProcRecord : std::enable_shared_from_this<ProcRecord> {
    TypeHandle resultType;
    std::vector<TypeHandle> argumentTypes;  ///< The hidden object included.
    NameList parameterNames;                ///< Of the visible parameters; empty when they have no names.
    TypeHandle ownerType;                   ///< The class of a member, else zero.
    uint16_t convention = 0;
    uint16_t flags = 0;  ///< proc_flag bits.
    uint16_t invokeKind = invoke_kind::kMethod;

    RoutineKind routineKind = RoutineKind::TableSlot;
    uint16_t routineNumber = 0;
    MOXPROC routineAddress = nullptr;
    int32_t routineValue = 0;
    std::string libraryName;
    std::string entryName;  ///< Empty when the entry is named by its ordinal.
    int16_t ordinal = -1;

    /// Its index in the module being compiled: procedure, external declaration or call target.
    int16_t runtimeSlot = kUnbound;
    /// Its index in that module's external reference list.
    int16_t binding = kUnbound;
    /// The host has unregistered it: a module that still holds it must not call it.
    bool revoked = false;

    bool has(uint16_t flag) const { return (flags & flag) != 0; }
    size_t argumentCount() const { return argumentTypes.size(); }
    bool isBuiltin() const { return convention == convention::kBuiltin; }
};

/// What BuildProcRecord needs; write it with designated initialisers.
struct ProcSpec {
    uint16_t convention = 0;
    uint16_t flags = 0;
    uint16_t invokeKind = invoke_kind::kMethod;
    TypeHandle resultType{};
    RoutineKind routineKind = RoutineKind::TableSlot;
    std::span<const TypeHandle> argumentTypes{};  ///< Without the hidden object.
    NameList parameterNames{};
    std::string_view libraryName{};
    std::string_view entryName{};  ///< Counts only beside a library name, and then in place of the ordinal.
    int16_t ordinal = -1;
    MOXPROC routineAddress = nullptr;
    uint16_t routineNumber = 0;
    bool hiddenObject = false;
    int32_t routineValue = 0;
    TypeHandle ownerType{};
};

std::shared_ptr<ProcRecord> BuildProcRecord(const Instance& owner, ProcSpec spec);

/// The overloads of one name. Iteration gives the newest first, which is the order of precedence.
class ProcChain {
    using Records = std::vector<std::shared_ptr<ProcRecord>>;

public:
    class Iterator {
    public:
        explicit Iterator(Records::const_reverse_iterator position) : position_(position) {}
        ProcRecord& operator*() const { return **position_; }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Records::const_reverse_iterator position_;
    };

    ProcRecord& add(std::shared_ptr<ProcRecord> record) { return *records_.emplace_back(std::move(record)); }
    ProcRecord* newest() const { return records_.empty() ? nullptr : records_.back().get(); }
    bool empty() const { return records_.empty(); }
    size_t size() const { return records_.size(); }
    Iterator begin() const { return Iterator{records_.rbegin()}; }
    Iterator end() const { return Iterator{records_.rend()}; }

    /// Forgets what a compile assigned, and drops the temporary records; modules that hold one may go on calling it.
    void unbind();
    /// Forbids further calls of every record but the builtins.
    void revoke();
    void dropRevoked();

private:
    Records records_;
};

}  // namespace kx
