// A class that the host has registered: its members, its base, and the special members through which the engine
// creates, counts, converts and late-binds its objects.
#pragma once

#include <kx/classes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/symbols/symbol_classes.h"

namespace kx {

enum class SpecialMember : uint8_t {
    New,
    AddRef,
    DecRef,
    GetInstanceData,
    PutInstanceData,
    DynamicInvoke,
    TypeOf,
    ConvertType,
};
inline constexpr size_t kSpecialMemberCount = 8;

/// The special member that "_new", "_addRef" and so on stand for, ignoring case.
std::optional<SpecialMember> SpecialMemberCode(std::string_view name);

class moxClassSymbol : public moxProcSymbol {
public:
    moxClassSymbol(Instance& owner, bool permanent, std::string_view name);
    ~moxClassSymbol() override;

    /// Tests MOX_CLASS_ bits.
    bool has(uint16_t registrationFlag) const { return (registrationFlags & registrationFlag) != 0; }

    /// Enters the class in the active compile's reference list, once.
    void MarkReferenced() override;
    void Unbind() override;
    bool DropIfOrphanDependent(DroppedSymbols& dropped) override;

    /// Looks in this class alone, not its bases, and asks the member callback for a name it lacks.
    /// An empty name is the default member. What it gives is a moxMethodSymbol with at least one signature.
    moxSymbol* FindMemberHashed(std::string_view name, uint16_t hash) override;
    /// The same without the callback; a miss that was remembered shows as a method without signatures.
    moxMethodSymbol* FindOwnMember(std::string_view name) const;
    /// `member` is a moxMethodSymbol; an unnamed one becomes the default member.
    moxSymbol& AddMember(std::unique_ptr<moxSymbol> member) override;
    void RemoveMember(moxSymbol& member) override;

    /// The newest signature of a special member of this class or, failing that, of its bases.
    const ProcRecord* specialMember(SpecialMember member) const;
    /// The routine to call for it on `object` (null for _new), or null. A library's routine is bound on first use.
    MOXPROC specialRoutine(SpecialMember member, const void* object);

    /// Counts a loaded module or Global that uses the class. With the last one go the libraries bound for it.
    void addUse();
    void releaseUse();

    uint16_t registrationFlags = 0;
    int32_t version = 0;
    intptr_t applicationValue = 0;
    MOXMEMBERPROC memberCallback = nullptr;
    MOXLOADCHECKPROC loadCheck = nullptr;
    moxClassSymbol* base = nullptr;

private:
    struct BoundRoutine {
        std::shared_ptr<const ProcRecord> record;
        MOXPROC routine = nullptr;
    };

    moxMethodSymbol* findOwnHashed(std::string_view name, uint16_t hash) const;
    const ProcRecord* ownSpecialMember(SpecialMember member) const;
    MOXPROC bindRoutine(SpecialMember member, const ProcRecord& record);
    void releaseBoundRoutine(BoundRoutine& bound);

    moxMethodSymbol* defaultMember_ = nullptr;
    std::array<moxMethodSymbol*, kSpecialMemberCount> specialMembers_{};
    std::array<BoundRoutine, kSpecialMemberCount> boundRoutines_;
    uint32_t useCount_ = 0;
    bool referenced_ = false;
};

}  // namespace kx
