// The verifier's checks of a module's tables. Tables are checked before whatever refers to them, so each step may rely
// on the ones before.
#include "engine/core/modules/verifier_tables.h"

#include <algorithm>
#include <cstring>

#include "engine/core/modules/instruction.h"
#include "engine/core/symbols/builtin_ids.h"
#include "engine/core/symbols/proc_record.h"
#include "engine/core/symbols/routine_types.h"
#include "platform/memory/unaligned.h"

namespace kx::verification {
namespace {

// checkArray compares the number of bounds with this limit before it multiplies any of them.
constexpr size_t kMaxDimensions = 60;
// Tested after each dimension is multiplied in, so the running product never starts a step above
// this value.
constexpr size_t kMaxElements = 65534;
// The least that the fourth operand of ENTER may be; measureFrame refuses a frame with less.
constexpr int kReleaseListHead = 4;
/// The flags that make the variable traversal visit an entry.
constexpr uint16_t kVisitedFlags =
    storage_flag::kInitialise | storage_flag::kRelease | storage_flag::kCopyFixUp | storage_flag::kClassWord;

/// The stack bytes of the argument that a code of a call description stands for.
size_t ArgumentSize(uint8_t code) {
    constexpr uint8_t kFirstSpecial = 128, kVariant = 130, kDouble = 135, kCurrency = 137;
    // A code below 128 is itself a byte count, rounded up to whole four-byte stack units: 5
    // becomes 8, 4 stays 4, and 0 takes nothing.
    if (code < kFirstSpecial) return (code + 3u) & ~3u;
    if (code == kVariant) return 16;
    // Double and Currency take 8 bytes; the remaining codes from 128 up take 4.
    return code == kDouble || code == kCurrency ? 8 : 4;
}

}  // namespace

// The order matters. Types are laid out before variables are sized by them, each variable is
// range-checked before declare writes it into a map, and the reach tables are filled only when
// everything in the storage has been declared.
void ModuleTables::checkTables() {
    const int descriptorSize = module_.descriptorCount * static_cast<int>(kDescriptorSlotSize);
    require(descriptorSize <= module_.storageSize, "the descriptor area is larger than the storage");
    // Plain bytes and descriptor slots are counted apart, each from offset 0 of its own area, so
    // the same offset in the two areas names different bytes.
    storage_ = {module_.storageSize - descriptorSize, descriptorSize};

    checkClassReferences();
    checkExternals();
    // Both lists get their full length first, because layOutRecord writes the entry of its own
    // index and reads those of the records nested in it.
    recordReaches_.assign(module_.types.size(), {});
    fixedSpans_.assign(module_.types.size(), {});
    // Must run in ascending order: a record's members may name only descriptors before it, so the
    // reaches and spans of a nested record are ready when the outer one copies them.
    for (size_t i = 0; i < module_.types.size(); ++i) checkDescriptor(i);
    for (const VarEntry& variable : module_.variables.entries) checkVariable(variable, storage_);
    for (const GlobalVarEntry& global : module_.globals) checkGlobal(global);
    // One byte for each Global, in table order, worked out only now because a record's byte comes
    // from recordReaches_.
    globalAccesses_.clear();
    for (const GlobalVarEntry& global : module_.globals) globalAccesses_.push_back(accessesOf(global));
    // One entry for each plain byte, holding the index in variables_ of the variable that owns it,
    // or kNoVariable.
    storageVariables_.assign(static_cast<size_t>(storage_.plainSize), kNoVariable);
    descriptorSlots_.assign(module_.descriptorCount, {});
    for (const VarEntry& variable : module_.variables.entries) {
        // A module variable is entered as one that a static local may name a second time; two
        // module variables still may not overlap.
        declare(storageVariables_, variable, Naming::NamedAgain);
    }
    // A procedure's static locals lie there too.
    for (const ProcTableEntry& procedure : module_.procedures) {
        // Counted up before the procedure's locals are looked at, so that a failure among them is
        // placed in this procedure.
        ++place_.procedure;
        for (const VarEntry& local : procedure.locals.entries) {
            // Automatic locals live in the frame and are left to enterProcedure.
            if (local.has(storage_flag::kAutomatic)) continue;
            checkVariable(local, storage_);
            // A static local may coincide with a module variable of the same type and offset,
            // once; otherwise its bytes must be free.
            declare(storageVariables_, local, Naming::Again);
        }
    }
    // Back to the value of a fault that belongs to no procedure, so that later failures are not
    // laid to the last one.
    place_.procedure = ModuleFault{}.procedure;
    // Marks where the storage's variables end in variables_. enterProcedure cuts the list back to
    // this length and appends its locals, so the indexes held in storageVariables_ stay valid.
    storageVariableCount_ = variables_.size();
    // A copy, because descriptorSlots_ is filled afresh for each procedure.
    storageSlots_ = descriptorSlots_;
    // One entry more than there are bytes, for the position just past the end, which fillReaches
    // also writes.
    storageReaches_.bits.resize(storageVariables_.size() + 1);
    fillReaches(storageReaches_.bits.data(), storageVariables_, variables_);
    fillDescriptors(storageDescriptors_, storage_);
    areas_[kStoragePlain] = view(storageReaches_);
    areas_[kStorageDescriptors] = view(storageDescriptors_);
    for (const ExternalReference& reference : module_.externalReferences) checkExternalReference(reference);
    for (const CallTargetEntry& target : module_.callTargets) checkCallTarget(target);
}

// It runs once for each procedure, and the steps it calls are each called from here alone: taken in whole, they
// cost no calls.
[[gnu::flatten]] void ModuleTables::enterProcedure(const ProcTableEntry& procedure) {
    place_.codeOffset = -1;
    require(procedure.name.size() <= kMaxProcedureNameLength, "a procedure's name is too long");
    checkTypeNumber(procedure.prototype.resultType, module_.types.size());
    for (TypeHandle type : procedure.prototype.parameterTypes) checkTypeNumber(type, module_.types.size());

    // A procedure without code keeps this empty frame, since only measureFrame gives it a size.
    frame_ = {};
    procedure_ = &procedure;
    // Needed before the locals, which are checked and mapped against the sizes it finds.
    if (!procedure.code.empty()) measureFrame(procedure);
    // Its static locals were checked with the module's storage.
    variables_.resize(storageVariableCount_);
    // Starts empty, so nothing of the previous procedure's locals remains. The entries written
    // here index the same variables_ list, past the storage's part.
    frameVariables_.assign(static_cast<size_t>(frame_.plainSize), kNoVariable);
    descriptorSlots_.assign(static_cast<size_t>(frame_.descriptorSize) / kDescriptorSlotSize, {});
    for (const VarEntry& local : procedure.locals.entries) {
        if (!local.has(storage_flag::kAutomatic)) continue;
        checkVariable(local, frame_);
        declare(frameVariables_, local);
    }
    // Comes last because it reads the finished map and list of locals.
    fillFrameReaches(procedure);
}

void ModuleTables::checkClassReferences() {
    for (const ClassReference& reference : module_.classReferences) {
        // Grows the list only as far as needed: number 7 makes it 8 entries long, and the new ones
        // start out false.
        if (reference.number >= isClass_.size()) isClass_.resize(reference.number + 1u);
        // The same test refuses 0 and a repeat, so it relies on entry 0 being set before the loop
        // starts.
        require(!isClass_[reference.number], "a class number is 0 or listed twice");
        isClass_[reference.number] = true;
    }
    // After the loop, when the list of classes is complete.
    checkClass(module_.fileClassNumber);
}

// The entries hold indexes, which must be below the length of the table they point into; if that
// table is empty, any entry is refused.
void ModuleTables::checkExternals() const {
    for (const ExternDeclEntry& entry : module_.externalProcedures) {
        require(entry.script < module_.externalScripts.size(), "an external procedure has no script");
    }
    for (const DllImportEntry& entry : module_.imports) {
        require(entry.library < module_.libraries.size(), "an import has no library");
    }
}

// The bytes a value of the type takes in plain storage. The second argument is how many leading
// descriptors the type may refer to: a record passes its own index for its members, variables pass
// the whole count. An array type carries its element's code and would get the element's size here,
// so callers that may meet an array test for it first.
int ModuleTables::valueSize(TypeHandle type, size_t visible) const {
    checkTypeNumber(type, visible);
    if (type.isRecord()) return module_.types[type.number].size;
    if (type.isObject()) return 6;
    switch (type.code()) {
        case TypeCode::Integer:
        case TypeCode::Truth: return 2;
        case TypeCode::Long:
        case TypeCode::Single:
        case TypeCode::Adt:
        case TypeCode::HeapText: return 4;
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date:
        case TypeCode::String:
        case TypeCode::DialogHandle: return 8;
        case TypeCode::Variant: return 16;
        // For a fixed-length string the type's number is its length, not a descriptor's index, and
        // it may be 0.
        case TypeCode::FixedString: return type.number;
        default: return 0;
    }
}

void ModuleTables::checkDescriptor(size_t index) {
    const TypeDescriptor& type = module_.types[index];
    switch (type.kind) {
        case Kind::Record:
            // All members are checked before the layout, which writes to its byte map at their
            // offsets without a range test of its own.
            for (const VarEntry& member : type.members.entries) checkMember(member, type, index);
            layOutRecord(index);
            break;
        case Kind::Array: checkArray(type, index); break;
        case Kind::Extension:
            for (uint16_t entry : type.entryPoints) {
                require(entry < module_.imports.size(), "an extension type's entry point is no import");
            }
            // The limit is one higher than for a record's members, so an extension type's member
            // may name the extension type itself. A record cannot contain itself.
            for (const VarEntry& member : type.members.entries) checkTypeNumber(member.type, index + 1);
            break;
    }
}

void ModuleTables::checkMember(const VarEntry& member, const TypeDescriptor& record, size_t recordIndex) const {
    // Only a host's record can have an array for a field. It has no descriptor and is never looked into.
    const bool isArray = member.type.isArray();
    require(!isArray || (member.flags & kVisitedFlags) == 0, "a record member is an array");
    // No declaration allows one, and a copy of the record would share its value.
    require(isArray || !member.type.is(TypeCode::Adt), "a record member is of an extension type");
    // The codes of the compiler's own slots, of parameters and of results: a copy of the record would treat what
    // code stored there as theirs, and free a heap text that a Long put in its place.
    require(isArray || IsValueType(member.type), "a record member is of a type that no value has");
    // An array field counts as one descriptor slot. For the others, passing the record's own index
    // admits only types that have already been laid out.
    const int size = isArray ? static_cast<int>(kDescriptorSlotSize) : valueSize(member.type, recordIndex);
    // In a record of 10 bytes, a member of 4 may start at 6 but not at 7.
    require(member.offset + size <= record.size, "a member lies outside its record");
}

// Works out two things for later use: which accesses each byte offset of the record allows, and
// where its fixed-length strings lie. checkMember must have accepted every member before.
void ModuleTables::layOutRecord(size_t index) {
    const TypeDescriptor& record = module_.types[index];
    // Scratch lists kept in the object and emptied for each record; nothing in them outlives the
    // call.
    std::vector<Declared>& members = members_;
    VariableMap& map = memberMap_;
    members.clear();
    map.assign(record.size, kNoVariable);
    for (const VarEntry& member : record.members.entries) {
        const auto size =
            static_cast<uint16_t>(member.type.isArray() ? kDescriptorSlotSize : valueSize(member.type, index));
        // A field that the host's table gives as an array is an opaque slot: its value whole, or its address.
        const TypeHandle type = member.type.isArray() ? TypeHandle{TypeCode::Long} : member.type;
        // Each byte is claimed once: a member at offset 4 of size 2 takes entries 4 and 5. A
        // member of size 0 claims none.
        for (size_t at = member.offset; at < size_t{member.offset} + size; ++at) {
            require(map[at] == kNoVariable, "two members of a record overlap");
            // This is the index the member will have after the push below, so the push has to
            // follow the loop.
            map[at] = static_cast<uint16_t>(members.size());
        }
        members.push_back({type, member.offset, size, false});
        // The fixed-length strings inside it, for the stores into them.
        std::vector<FixedSpan>& spans = fixedSpans_[index];
        if (type.is(TypeCode::FixedString)) spans.push_back({member.offset, size});
        if (type.isRecord()) {
            // One level is enough, because the nested record's list already includes the strings
            // of records inside it. A string at 2 in a record placed at 10 is listed here at 12.
            for (const FixedSpan& inner : fixedSpans_[type.number]) {
                spans.push_back({static_cast<uint16_t>(member.offset + inner.offset), inner.size});
            }
        }
    }
    std::vector<uint8_t>& bits = recordReaches_[index];
    // The extra entry stands for the position just past the record. It is not copied when the
    // record is embedded in something else.
    bits.resize(size_t{record.size} + 1);
    fillReaches(bits.data(), map, members);
}

void ModuleTables::checkArray(const TypeDescriptor& array, size_t index) const {
    require(!array.elementType.isArray(), "an array's elements are arrays");
    // valueSize also refuses an element type whose descriptor does not come before the array's.
    require(array.size == valueSize(array.elementType, index), "an array's element size is not its type's");
    require(array.bounds.size() <= kMaxDimensions, "an array has too many dimensions");
    // Bounds 1 to 10 and 0 to 4 give 10, then 50. An array without listed dimensions counts as one
    // element and passes.
    size_t elements = 1;
    for (const DimensionBounds& bounds : array.bounds) {
        require(bounds.lower <= bounds.upper, "an array's bounds are out of order");
        elements *= static_cast<size_t>(bounds.upper - bounds.lower + 1);
        // Inside the loop, so that the product is cut off before the next multiplication can build
        // on a large one.
        require(elements <= kMaxElements, "an array has too many elements");
    }
}

// The size an entry of the variable table takes. An array variable is one descriptor slot whatever
// its element type, since its data lies elsewhere.
int ModuleTables::variableSize(TypeHandle type) const {
    if (!type.isArray()) return valueSize(type, module_.types.size());
    const TypeDescriptor& array = descriptor(type.number, Kind::Array, module_.types.size());
    require(array.elementType.code() == type.code(), "an array and its descriptor differ in type");
    return kDescriptorSlotSize;
}

void ModuleTables::checkVariable(const VarEntry& variable, const Areas& areas) const {
    const int size = variableSize(variable.type);
    // A constant's offset counts into the module's constant data, so the areas are not consulted
    // for it, and its whole value must lie within that data.
    if (variable.has(storage_flag::kConstant)) {
        require((variable.flags & kVisitedFlags) == 0, "a constant has the flags of a variable");
        require(!UsesDescriptorSlot(variable.type), "a constant claims to have a descriptor");
        checkConstantData(variable.offset, static_cast<size_t>(size));
    } else if (UsesDescriptorSlot(variable.type)) {
        require(areas.holdsDescriptor(variable.offset), "a variable lies outside the descriptor area");
    } else {
        require(areas.holdsPlain(variable.offset, size), "a variable lies outside its storage");
    }
}

void ModuleTables::checkGlobal(const GlobalVarEntry& global) const {
    require(global.size == variableSize(global.type), "a Global's size is not its type's");
    // Empty areas suffice, because checkVariable does not use them for a constant. The offset of
    // other Globals is not looked at here; they are reached by index.
    if (global.has(storage_flag::kConstant)) checkVariable(global, {});
}

// Gives the accesses allowed at the start of a Global, in the same bits as a reach table. The
// record test must come before HoldsAnything, as a record's start is limited by its first member.
uint8_t ModuleTables::accessesOf(const GlobalVarEntry& global) const {
    if (UsesDescriptorSlot(global.type)) return ReachBit(0) | kDescriptorBit;
    if (global.type.isRecord()) return recordReaches_[global.type.number][0];
    if (HoldsAnything(global.type)) {
        // Any width up to the Global's size, capped at the widest that the table grades.
        return kReachesUpTo[std::min<size_t>(global.size, kWidestReach)];
    }
    return AccessesAtStart(global.type, global.size);
}

void ModuleTables::checkExternalReference(const ExternalReference& reference) const {
    checkClass(reference.classNumber);
    // The compiler calls a host's routine by the types that registration took, and no other: anything else would be
    // called with a stack that the routine does not expect.
    const RoutineShape shape = RoutineShape::Of(reference.flags, reference.invokeKind);
    require(FitsRoutineResult(reference.resultType), "a host's routine has a result that no registration takes");
    checkTypeNumber(reference.resultType, module_.types.size());
    for (size_t position = 0; position < reference.argumentTypes.size(); ++position) {
        const TypeHandle type = reference.argumentTypes[position];
        // Whether a parameter could be left out mattered to the compiler alone; modules compiled while registration
        // still took an optional array or record load as before.
        require(FitsRoutineParameter(type.without(TypeHandle::kOptional), position, shape),
                "a host's routine has a parameter that no registration takes");
        // The result mark is dropped only here; the test above still needs to see it.
        checkTypeNumber(type.without(TypeHandle::kResultParameter), module_.types.size());
    }
}

void ModuleTables::checkCallTarget(const CallTargetEntry& target) const {
    require(target.convention < convention::kCount, "a call target has no such convention");
    // With this flag the result field holds a class number.
    if ((target.flags & CallTargetEntry::kObjectResult) != 0) checkClass(target.result);

    using enum CallTargetEntry::Kind;
    const bool exists = (target.kind() == Import && target.index < module_.imports.size()) ||
                        (target.kind() == Reference && target.index < module_.externalReferences.size()) ||
                        (target.kind() == Builtin && target.index < kBuiltinCount) ||
                        (target.kind() == Dispatch && target.index <= module_.constants.size()) ||
                        target.kind() == Method;
    require(exists, "a call target leads nowhere");
}

// Enters a variable into the map of its area, or into its descriptor slot, and refuses overlaps.
// checkVariable must have accepted the entry first, since the offset is used as an index
// unchecked.
void ModuleTables::declare(VariableMap& map, const VarEntry& variable, Naming naming) {
    if (variable.has(storage_flag::kConstant)) return;
    if (UsesDescriptorSlot(variable.type)) {
        Slot& slot = descriptorSlots_[variable.offset / kDescriptorSlotSize];
        if (slot.isTaken) {
            // A static local may take a slot already held by a module variable, if the types are
            // equal and no other local has done so.
            require(naming == Naming::Again && slot.namedAgain && slot.type == variable.type,
                    "two variables share a descriptor slot");
            // Clearing the mark uses up the one repetition, so a third entry on this slot is
            // refused.
            slot.namedAgain = false;
            return;
        }
        slot = {variable.type, true, naming == Naming::NamedAgain};
        return;
    }
    const auto size = static_cast<uint16_t>(valueSize(variable.type, module_.types.size()));
    // A fixed-length string of none takes no byte, and may stand at the end of its area.
    if (size == 0) return;
    // A repeat must match the earlier variable in type and offset. Any other overlap falls through
    // to the loop below, which refuses it.
    if (map[variable.offset] != kNoVariable && naming == Naming::Again) {
        Declared& entered = variables_[map[variable.offset]];
        if (entered.namedAgain && entered.type == variable.type && entered.offset == variable.offset) {
            entered.namedAgain = false;
            return;
        }
    }
    // Every byte is tested, as another variable may begin in the middle of this one.
    for (size_t at = variable.offset; at < size_t{variable.offset} + size; ++at) {
        require(map[at] == kNoVariable, "two variables share storage");
    }
    // kNoVariable marks a free byte, so it cannot also serve as an index.
    require(variables_.size() < kNoVariable, "an area has too many variables");
    // Written before the push, while the list's length is still the new variable's index.
    std::fill_n(map.begin() + variable.offset, size, static_cast<uint16_t>(variables_.size()));
    variables_.push_back({variable.type, variable.offset, size, naming == Naming::NamedAgain});
}

// For each offset, sets the bits of the access widths allowed from there. It walks from the end of
// the area down, one variable or one free run at a time, so that the next boundary above is known.
// The target needs one entry more than the map has.
void ModuleTables::fillReaches(uint8_t* bits, const VariableMap& map, std::span<const Declared> declared) const {
    size_t boundary = map.size();  // of the area, or of the variable that follows
    // Just past the end only a reach of 0 is allowed: the position may be named, but no byte read.
    bits[map.size()] = kReachesUpTo[0];
    for (size_t at = map.size(); at > 0;) {
        const uint16_t owner = map[at - 1];
        if (owner == kNoVariable) {
            size_t start = at - 1;
            while (start > 0 && map[start - 1] == kNoVariable) --start;
            // Only the last bytes before the boundary limit what may be read there.
            const size_t graded = std::max(start, boundary > kWidestReach ? boundary - kWidestReach : 0);
            // With a boundary at 10, offset 7 allows widths up to 3, so an access from free space
            // cannot run into the next variable.
            for (size_t i = graded; i < at; ++i) bits[i] = kReachesUpTo[std::min(boundary - i, kWidestReach)];
            if (graded > start) std::memset(bits + start, kReachesUpTo[kWidestReach], graded - start);
            // The boundary can stay as it is: the byte before the run belongs to a variable, which
            // sets it anew, or the area is finished.
            at = start;
            continue;
        }
        const Declared& variable = declared[owner];
        uint8_t* const first = bits + variable.offset;
        // Must be tested before HoldsAnything, which would open the record's bytes to any width
        // and lose the limits of its members.
        if (variable.type.isRecord()) {
            std::memcpy(first, recordReaches_[variable.type.number].data(), variable.size);
        } else if (HoldsAnything(variable.type)) {
            for (size_t i = 0; i < variable.size; ++i) {
                // In a variable of 5 bytes, the entry at 3 allows widths up to 2.
                first[i] = kReachesUpTo[std::min(size_t{variable.size} - i, kWidestReach)];
            }
        } else {
            // Other types may be entered only at their first byte; the rest allow nothing, not
            // even a reach of 0.
            std::memset(first, 0, variable.size);
            first[0] = AccessesAtStart(variable.type, variable.size);
        }
        // Jumps to the variable's start, which is where the free run before it must stop.
        at = boundary = variable.offset;
    }
}

// Called for an access already known to be refused. checkFits walks the map to find the precise
// message, and the last line refuses whatever it lets through, such as an offset outside the map.
[[gnu::noinline]] void ModuleTables::refuseAccess(const VariableMap& map, int offset, int reach) const {
    checkFits(map, offset, reach);
    require(false, "an operand does not fit the variable it names");
}

// The slow counterpart of the reach tables. A reach is the number of bytes accessed, 0 when only
// the position is named.
void ModuleTables::checkFits(const VariableMap& map, int offset, int reach) const {
    if (offset < 0 || static_cast<size_t>(offset) >= map.size()) return;
    const uint16_t owner = map[static_cast<size_t>(offset)];
    // A reach of 0 still looks at the byte it names, hence the minimum of 1; the end is held to
    // the map's size.
    const auto end = std::min(static_cast<size_t>(offset + std::max(reach, 1)), map.size());
    if (owner == kNoVariable) {
        for (size_t at = static_cast<size_t>(offset); at < end; ++at) {
            require(map[at] == kNoVariable, "an operand reaches into a variable from outside it");
        }
        return;
    }
    const Declared& variable = variables_[owner];
    const bool isInside = offset + reach <= variable.offset + variable.size;
    if (HoldsAnything(variable.type)) {
        require(isInside, "an operand reaches out of a variable");
        // The access stays within the record, so what it failed to fit must be one of the members.
        require(!variable.type.isRecord(), "an operand does not fit the member of a record that it names");
        return;
    }
    require(offset == variable.offset, "an operand lands inside a variable");
    // An object takes 6 bytes, but its first 4 may also be accessed alone.
    const bool fits = reach == 0 || reach == variable.size || (variable.type.isObject() && reach == 4);
    require(fits && isInside, "an operand does not fit the variable it names");
}

// Takes the frame's sizes from the operands of its first instruction: descriptor count, whole
// size, argument bytes and release area. The plain part is what remains.
void ModuleTables::measureFrame(const ProcTableEntry& procedure) {
    const std::optional<Instruction> enter = DecodeInstruction(procedure.code, 0);
    require(enter && IsEnter(enter->op), "a procedure does not begin with ENTER");
    const int descriptorSize = enter->operands[0] * static_cast<int>(kDescriptorSlotSize);
    const int frameSize = enter->operands[1];
    const int argumentBytes = enter->operands[2];
    const int releaseSize = enter->operands[3];

    frame_ = {frameSize - descriptorSize - releaseSize, descriptorSize};
    // Catches a plain size that the subtraction made negative, before it is converted to an
    // unsigned length.
    require(releaseSize >= kReleaseListHead && frame_.plainSize >= 0, "a frame is smaller than its parts");
    require(argumentBytes == kParameterSlotSize * static_cast<int>(procedure.prototype.parameterTypes.size()),
            "a frame and its prototype differ in their arguments");
    // The arguments end at a fixed offset, so more of them push the start lower. The result slot
    // lies directly below them.
    firstArgumentOffset_ = kArgumentsEnd - argumentBytes;
    lowestCallerOffset_ = firstArgumentOffset_ - ResultSlotSize(procedure.prototype.resultType);
}

// Builds one table for the caller's part and the plain locals. Offsets are shifted by the origin,
// so the lowest one lands on entry 0; entries that no step below writes stay 0 and allow nothing.
void ModuleTables::fillFrameReaches(const ProcTableEntry& procedure) {
    const int origin = std::min(lowestCallerOffset_, kArgumentsEnd);
    frameReaches_.origin = origin;
    frameReaches_.bits.assign(static_cast<size_t>(frame_.plainSize - origin) + 1, 0);
    uint8_t* const bits = frameReaches_.bits.data();
    for (int offset = lowestCallerOffset_; offset <= kArgumentsEnd; ++offset) {
        // Grades the whole caller's part first. The next loop overwrites the arguments, which
        // leaves these values to the result slot and the end position.
        bits[offset - origin] = kReachesUpTo[std::min(static_cast<size_t>(kArgumentsEnd - offset), kWidestReach)];
    }
    // Each argument is one slot, which code reads whole or takes the address of.
    for (int offset = firstArgumentOffset_; offset < kArgumentsEnd; ++offset) {
        const bool startsSlot = (offset - firstArgumentOffset_) % kParameterSlotSize == 0;
        bits[offset - origin] = startsSlot ? ReachBit(0) | ReachBit(kParameterSlotSize) : 0;
    }
    // The shifted pointer makes offset 0 the first plain byte, as the map counts it.
    fillReaches(bits - origin, frameVariables_, variables_);
    fillDescriptors(frameDescriptors_, frame_);
    // A string, or a temporary that the table leaves out, may take a text; an array or a dialog handle may not.
    for (const VarEntry& local : procedure.locals.entries) {
        const bool holdsNoText = local.type.isArray() || local.type.is(TypeCode::DialogHandle);
        if (local.has(storage_flag::kAutomatic) && holdsNoText && !local.has(storage_flag::kConstant)) {
            // Undoes, for this slot, one bit that fillDescriptors has just set, so it must come
            // after that call. Naming the slot remains allowed.
            frameDescriptors_.bits[local.offset] &= static_cast<uint8_t>(~ReachBit(8));
        }
    }
    areas_[kFramePlain] = view(frameReaches_);
    areas_[kFrameDescriptors] = view(frameDescriptors_);
}

void ModuleTables::fillDescriptors(ReachTable& table, const Areas& areas) {
    table.origin = 0;
    table.bits.assign(static_cast<size_t>(areas.descriptorSize), 0);
    // Only the first byte of each slot may be named, or accessed with a width of 8; the bytes
    // between stay 0.
    for (size_t at = 0; at < table.bits.size(); at += kDescriptorSlotSize) table.bits[at] = ReachBit(0) | ReachBit(8);
}

// How many bytes a fixed-length text may take from this offset. In a variable that is up to the
// end of the string there, and in free space up to the next variable, but no more than was asked
// for. A negative offset lies outside the map and is given no limit here.
size_t ModuleTables::roomIn(const VariableMap& map, int at, size_t length) const {
    if (at < 0) return length;
    const auto start = static_cast<size_t>(at);
    if (start >= map.size()) return 0;
    if (const uint16_t owner = map[start]; owner != kNoVariable) {
        const Declared& variable = variables_[owner];
        return fixedRoom(variable.type, start - variable.offset);
    }
    size_t end = start;
    while (end < map.size() && end < start + length && map[end] == kNoVariable) ++end;
    return end - start;
}

size_t ModuleTables::roomInGlobal(size_t index, int member) const {
    // No limit is set when the Global or the offset in it is not known to the table.
    if (index >= module_.globals.size() || member < 0) return SIZE_MAX;
    return fixedRoom(module_.globals[index].type, static_cast<size_t>(member));
}

// The bytes left in the fixed-length string at this position, or 0 if there is none.
size_t ModuleTables::fixedRoom(TypeHandle type, size_t at) const {
    // Comes first because an array type carries its element's code and could otherwise pass for a
    // string.
    if (type.isArray()) return 0;
    if (type.is(TypeCode::FixedString)) return at < type.number ? type.number - at : 0;
    if (!type.isRecord()) return 0;
    for (const FixedSpan& span : fixedSpans_[type.number]) {
        // For a string at 10 of size 20, position 25 leaves 5 bytes.
        if (at >= span.offset && at < size_t{span.offset} + span.size) return span.offset + span.size - at;
    }
    return 0;
}

// Parameters run downwards from the first: an offset two slots below it gives index 2. An offset
// above the first, inside a slot or past the last parameter gives nothing.
std::optional<TypeHandle> ModuleTables::parameterType(int offset) const {
    const int fromFirst = kFirstParameterOffset - offset;
    const std::vector<TypeHandle>& types = procedure_->prototype.parameterTypes;
    if (fromFirst < 0 || fromFirst % kParameterSlotSize != 0) return std::nullopt;
    const auto index = static_cast<size_t>(fromFirst / kParameterSlotSize);
    if (index >= types.size()) return std::nullopt;
    return types[index];
}

// Checks a description in the constant data: a head with the target's index and the argument
// bytes, then one code for each argument. The head is tested before anything is read from it.
void ModuleTables::checkCallDescription(size_t offset) const {
    checkConstantData(offset, kCallDescriptionHeadSize);
    const uint8_t* description = &module_.constants[offset];
    require(Load<uint16_t>(description) < module_.callTargets.size(), "a call description has no target");
    const size_t argumentBytes = description[sizeof(uint16_t)];
    size_t code = offset + kCallDescriptionHeadSize;
    // The number of codes is not stored, so they are added up until the argument bytes are
    // reached: 12 bytes may be a 4 and a Double. With 0 bytes no code is read.
    for (size_t total = 0; total < argumentBytes; ++code) {
        // Tested one by one, so a list that never reaches its total stops at the end of the data.
        checkConstantData(code, 1);
        total += ArgumentSize(module_.constants[code]);
    }

    const CallTargetEntry& target = module_.callTargets[Load<uint16_t>(description)];
    if (target.kind() != CallTargetEntry::Kind::Dispatch) return;
    // Completes the check of a Dispatch target: three codes need three type handles from its
    // offset on.
    checkConstantData(target.index, (code - offset - kCallDescriptionHeadSize) * sizeof(TypeHandle));
}

}  // namespace kx::verification
