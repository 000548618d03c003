// Encoding of module files. Each region is built on its own, and measured before any 16-bit offset into it is trusted.
#include "engine/compiler/output/module_encoder.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "engine/core/modules/module_checksum.h"
#include "engine/core/modules/module_layout.h"

namespace kx::compiler {
namespace {

using namespace module_file;

// Each option is one bit, and a module with neither has options 0.
uint16_t Options(const ModuleContents& contents) {
    const bool isInWindows1252 = contents.encoding == platform::ScriptEncoding::Windows1252;
    return (contents.compareText ? module_option::kCompareText : 0) |
           (isInWindows1252 ? module_option::kWindows1252 : 0);
}

/// Offsets and counts are cut to their stored width here; a region in which that loses anything is refused by its size.
uint16_t Word(size_t value) {
    return static_cast<uint16_t>(value);
}

/// Bytes being written. The operations that add a whole part give its offset, or 0 when it is empty and so absent.
class Region {
public:
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    // Copies the value as it lies in memory, so T must be trivially copyable and its layout is the
    // layout in the file.
    template <class T>
    void put(const T& value) {
        putBytes(&value, sizeof value);
    }
    template <class T>
    void putAll(const std::vector<T>& values) {
        putBytes(values.data(), values.size() * sizeof(T));
    }
    /// Overwrites what was put at `offset` before.
    template <class T>
    void patch(size_t offset, const T& value) {
        std::memcpy(&bytes_[offset], &value, sizeof value);
    }
    void putName(std::string_view name) {
        putBytes(name.data(), name.size());
        bytes_.push_back(0);
    }
    // resize() fills the new bytes with zero. Gaps, alignment and fields not yet patched are
    // therefore the same in every run.
    void skip(size_t count) { bytes_.resize(size() + count); }
    void align() { bytes_.resize(Aligned(size())); }

    // The block is the names, each ended by a NUL, then one empty name as its end. "ab" and "c"
    // take 3 + 2 + 1 = 6 bytes before alignment. An empty name in the list would look like the
    // end.
    uint16_t putNameBlock(const std::vector<std::string>& names) {
        if (names.empty()) return 0;
        const size_t offset = size();
        for (const std::string& name : names) putName(name);
        putName({});
        align();
        return Word(offset);
    }

    // A head with the count and the flags, then the entries without gaps. Offset 0 can mean
    // "absent" because each region that uses these offsets first skips a header or directory, so
    // no real part begins at 0.
    template <class Entry>
    uint16_t putTable(const std::vector<Entry>& entries, uint16_t flags = 0) {
        if (entries.empty()) return 0;
        const size_t offset = size();
        put(TableHead{Word(entries.size()), flags});
        putAll(entries);
        return Word(offset);
    }

private:
    void putBytes(const void* data, size_t count) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + count);
    }

    std::vector<uint8_t> bytes_;
};

// ---- The base part ----

std::vector<StoredProcedure> ProcedureTable(const ModuleContents& contents) {
    // The code offset is not set here, since it depends on the size of the whole base part.
    // EncodeModule patches it into each entry afterwards.
    std::vector<StoredProcedure> table;
    for (const ProcTableEntry& procedure : contents.procedures) {
        table.push_back({.signature = procedure.signature,
                         .locals = procedure.locals.entries.empty() ? 0 : StoredProcedure::kHasLocals,
                         .firstLine = procedure.firstLine,
                         .lastLine = procedure.lastLine,
                         .codeSize = Word(procedure.code.size()),
                         .kind = procedure.kind,
                         .flags = procedure.isPrivate ? StoredProcedure::kPrivate : uint16_t{0}});
    }
    return table;
}

// Entry i belongs to name i of the block written from the same list. `script` is an index into the
// block of script names.
std::vector<StoredExternDecl> ExternalTable(const ModuleContents& contents) {
    std::vector<StoredExternDecl> table;
    for (const ExternDeclEntry& entry : contents.externalProcedures) table.push_back({entry.signature, entry.script});
    return table;
}

// The order is kept, so the index that AddCallTarget gave out is also the position in the file.
std::vector<StoredCallTarget> CallTargetTable(const ModuleContents& contents) {
    std::vector<StoredCallTarget> table;
    for (const CallTargetEntry& target : contents.callTargets) {
        table.push_back({.routineValue = target.routineValue,
                         .result = target.result,
                         .index = target.index,
                         .convention = target.convention,
                         .invokeKind = target.invokeKind,
                         .flags = target.flags,
                         .ownerType = target.ownerType});
    }
    return table;
}

std::vector<StoredImport> ImportTable(const ModuleContents& contents) {
    std::vector<StoredImport> table;
    // Counts only the imports that have a name. For a named import, one by ordinal and another
    // named one, the entries are 0, the ordinal and 1. The flag kByOrdinal tells a reader which of
    // the two meanings `entry` has.
    uint16_t nextName = 0;
    for (const DllImportEntry& import : contents.imports) {
        if (import.entryName.empty()) {
            table.push_back({.library = import.library, .flags = StoredImport::kByOrdinal, .entry = import.ordinal});
        } else {
            table.push_back({.library = import.library, .entry = nextName++});
        }
    }
    return table;
}

/// Everything of the base part before the load data. The header and the code offsets are filled in later.
Region BaseTables(const ModuleContents& contents, ModuleFileHeader& header) {
    Region base;
    // Room for the header, which is patched in last, when its offsets and sizes are known.
    base.skip(sizeof header);
    // Without constants the offset keeps its initial value and only the size of 0 is written.
    if (!contents.constants.empty()) header.constantsOffset = Word(base.size());
    header.constantsSize = Word(contents.constants.size());
    base.putAll(contents.constants);
    base.align();

    header.procedureTable = base.putTable(ProcedureTable(contents));
    // The offsets of these parts are not noted anywhere. They follow the procedure table in
    // procedure order, and kHasLocals in an entry tells whether that procedure has any, so this
    // order and that flag must stay in step with ProcedureTable.
    for (const ProcTableEntry& procedure : contents.procedures) {
        base.putTable(procedure.locals.entries, procedure.locals.flags);
        base.putNameBlock(procedure.locals.names);
    }
    header.externalTable = base.putTable(ExternalTable(contents));
    header.procedureNames = base.putNameBlock(NamesOf(contents.procedures, &ProcTableEntry::name));
    header.scriptNames = base.putNameBlock(contents.externalScripts);
    header.externalNames = base.putNameBlock(NamesOf(contents.externalProcedures, &ExternDeclEntry::name));
    header.callTargetTable = base.putTable(CallTargetTable(contents));
    header.importTable = base.putTable(ImportTable(contents));
    return base;
}

// Builds the part that holds library names, entry names and globals. The directory at its start
// holds offsets from the start of this region, not of the file, so the region can be built before
// its place is known.
Region LoadData(const ModuleContents& contents) {
    std::vector<StoredGlobal> globals;
    uint16_t globalFlags = 0;
    for (const GlobalVarEntry& global : contents.globals) {
        globals.push_back({global, global.signature, global.size});
        // The table head carries the union of the flags of all globals, so one look at it shows
        // whether any entry has a given flag.
        globalFlags |= global.flags;
    }

    Region load;
    LoadDataDirectory directory;
    load.skip(sizeof directory);
    directory.libraryNames = load.putNameBlock(contents.libraries);
    directory.entryNames = load.putNameBlock(NamesOf(contents.imports, &DllImportEntry::entryName));
    directory.globalTable = load.putTable(globals, globalFlags);
    directory.globalNames = load.putNameBlock(NamesOf(contents.globals, &GlobalVarEntry::name));
    load.patch(0, directory);
    return load;
}

// ---- The regions behind the code ----

void PutMembers(Region& shared, const TypeDescriptor& type) {
    // The entries come first, then their names in the same order, then the name of the type itself
    // and an empty name as the end. A record T with members x and y gives the names x, y, T. The
    // member count in the body tells where the type's own name begins, so entries and names must
    // be equal in number.
    shared.putAll(type.members.entries);
    for (const std::string& name : type.members.names) shared.putName(name);
    shared.putName(type.name);
    shared.putName({});
}

// Writes a head, a body that depends on the kind, and what varies in length. Space for the head is
// skipped first because its total size is only known at the end.
void PutTypeDescriptor(Region& shared, const TypeDescriptor& type) {
    const size_t start = shared.size();
    const uint16_t memberCount = Word(type.members.entries.size());
    shared.skip(sizeof(DescriptorHead));
    switch (type.kind) {
        case TypeDescriptor::Kind::Record:
            shared.put(RecordBody{
                .signature = type.signature, .size = type.size, .memberCount = memberCount, .flags = type.flags});
            PutMembers(shared, type);
            break;
        case TypeDescriptor::Kind::Array:
            shared.put(ArrayBody{.elementType = type.elementType,
                                 .dimensions = static_cast<uint8_t>(type.bounds.size()),
                                 .elementSize = type.size});
            shared.putAll(type.bounds);
            break;
        case TypeDescriptor::Kind::Extension:
            shared.put(ExtensionBody{.hostValue = type.hostValue,
                                     .signature = type.signature,
                                     .entryPoints = type.entryPoints,
                                     .memberCount = memberCount});
            PutMembers(shared, type);
            break;
    }
    // The size is taken before align(), so it counts the head and the body but not the padding
    // behind them.
    shared.patch(start,
                 DescriptorHead{.kind = static_cast<uint8_t>(type.kind), .totalSize = Word(shared.size() - start)});
    shared.align();
}

// The table holds one 32-bit offset for each type, counted from the start of the shared region,
// and the descriptors follow it. Space for all offsets is reserved first, because the descriptors
// differ in length and each offset is known only when its descriptor begins.
uint16_t PutTypes(Region& shared, const std::vector<TypeDescriptor>& types) {
    if (types.empty()) return 0;
    const size_t table = shared.size();
    shared.skip(TypeTableSize(types.size()));
    shared.patch(table, TableHead{Word(types.size())});
    for (size_t i = 0; i < types.size(); ++i) {
        shared.patch(table + sizeof(TableHead) + i * sizeof(uint32_t), static_cast<uint32_t>(shared.size()));
        PutTypeDescriptor(shared, types[i]);
    }
    return Word(table);
}

// Unlike the type table, this array has no head with a count. Element i belongs to procedure i, so
// its length is that of the procedure table.
uint16_t PutPrototypes(Region& shared, const std::vector<ProcTableEntry>& procedures) {
    if (procedures.empty()) return 0;
    const size_t array = shared.size();
    shared.skip(PrototypeArraySize(procedures.size()));
    for (size_t i = 0; i < procedures.size(); ++i) {
        const ProcPrototype& prototype = procedures[i].prototype;
        shared.patch(array + i * sizeof(uint32_t), static_cast<uint32_t>(shared.size()));
        // The result type is stored as the first element, before the parameters, so the count is
        // one higher: a procedure with two parameters gives 3, and one with none gives 1. The
        // block of parameter names is left out when there are no parameters.
        shared.put(TableHead{Word(prototype.parameterTypes.size() + 1)});
        shared.put(prototype.resultType);
        shared.putAll(prototype.parameterTypes);
        shared.putNameBlock(prototype.parameterNames);
    }
    return Word(array);
}

// The offsets in the directory are counted from the start of this region. The directory is skipped
// first and patched when all parts have been placed.
Region SharedData(const ModuleContents& contents) {
    Region shared;
    SharedDataDirectory directory;
    shared.skip(sizeof directory);
    directory.variableTable = shared.putTable(contents.variables.entries, contents.variables.flags);
    directory.variableNames = shared.putNameBlock(contents.variables.names);
    directory.typeTable = PutTypes(shared, contents.types);
    directory.prototypeArray = PutPrototypes(shared, contents.procedures);
    shared.patch(0, directory);
    return shared;
}

// The region is never empty, since its directory is there even without imports. The offset in it
// is then 0.
Region DebugData(const ModuleContents& contents) {
    Region debug;
    DebugDataDirectory directory;
    debug.skip(sizeof directory);
    directory.importNames = debug.putNameBlock(NamesOf(contents.imports, &DllImportEntry::declaredName));
    debug.patch(0, directory);
    return debug;
}

// The highest class number, then a name, a number and a version for each class, and an empty name
// as the end. Without classes the region stays empty, and Append leaves its place in the header
// unset.
Region ClassList(const std::vector<ClassReference>& classes) {
    Region list;
    if (classes.empty()) return list;
    uint16_t highestNumber = 0;
    list.skip(sizeof highestNumber);
    for (const ClassReference& reference : classes) {
        highestNumber = std::max(highestNumber, reference.number);
        list.putName(reference.name);
        list.put(reference.number);
        list.put(reference.version);
    }
    list.putName({});
    // Known only after the loop, so its place was reserved at the front.
    list.patch(0, highestNumber);
    return list;
}

Region ExternalList(const std::vector<ExternalReference>& references) {
    Region list;
    if (references.empty()) return list;
    // The stored count is one more than the number of references: three references give 4.
    list.put(Word(references.size() + 1));
    for (const ExternalReference& reference : references) {
        list.putName(reference.name);
        list.put(reference.classNumber);
        // The byte size of the record and its argument types together, so it must be kept equal to
        // what the next two steps write.
        list.put(Word(sizeof(StoredProcRecord) + reference.argumentTypes.size() * sizeof(TypeHandle)));
        list.put(StoredProcRecord{.resultType = reference.resultType,
                                  .convention = reference.convention,
                                  .argumentCount = Word(reference.argumentTypes.size()),
                                  .flags = reference.flags,
                                  .invokeKind = reference.invokeKind,
                                  .routineKind = reference.routineKind,
                                  .ownerType = reference.ownerType});
        list.putAll(reference.argumentTypes);
    }
    return list;
}

/// Appends a region to the part of the file that begins at `start`, and notes its place in the header.
template <class Offset>
void Append(Region& part, size_t start, const Region& region, Offset& offset, uint16_t& size) {
    // An empty region leaves both header fields as they were, which marks it as absent.
    if (region.size() == 0) return;
    // The offset is taken before the bytes are added. `start` is the file position of the part: 0
    // for the image, and the end of the code for the tail.
    offset = static_cast<Offset>(start + part.size());
    size = Word(region.size());
    part.putAll(region.bytes());
}

}  // namespace

// Builds all regions apart, checks their sizes, and only then joins them. In the file the base
// part and the load data come first, then the code of all procedures, then the shared data, debug
// data, class list and external list. When it fails, `file` has not been touched.
Error EncodeModule(const ModuleContents& contents, EncodedModule& file) {
    ModuleFileHeader header{.storageSize = contents.storageSize,
                            .descriptorCount = contents.descriptorCount,
                            .classNumber = contents.fileClassNumber,
                            .options = Options(contents)};
    Region image = BaseTables(contents, header);
    const Region load = LoadData(contents);
    const Region shared = SharedData(contents);
    const Region debug = DebugData(contents);
    const Region classes = ClassList(contents.classReferences);
    const Region externals = ExternalList(contents.externalReferences);

    // These checks must come before anything is joined. The 16-bit offsets and sizes were cut by
    // Word without notice, and only a region within its limit is known to have lost nothing.
    if (load.size() > kMaxRegionSize) return Error::TooMuchLoadData;
    if (image.size() + load.size() > kMaxBaseSize) return Error::ModuleBaseTooLarge;
    if (shared.size() > kMaxRegionSize) return Error::TooMuchSharedData;
    if (debug.size() > kMaxRegionSize) return Error::TooMuchDebugData;
    if (classes.size() > kMaxRegionSize || externals.size() > kMaxRegionSize) return Error::ReferenceListTooLarge;

    Append(image, 0, load, header.loadOffset, header.loadSize);
    // Taken after the load data was added and before any code, so the base size covers both the
    // tables and the load data.
    header.baseSize = Word(image.size());
    // The first entry lies behind the table's head. Without procedures the table offset is 0 and
    // this value is not used, as the loop does not run.
    size_t entry = header.procedureTable + sizeof(TableHead);
    size_t codeEnd = image.size();
    for (const ProcTableEntry& procedure : contents.procedures) {
        // Code follows the image without gaps. With an image of 600 bytes and procedures of 40 and
        // 25 bytes, the offsets are 600 and 640, and codeEnd ends at 665.
        image.patch(entry + offsetof(StoredProcedure, codeOffset), static_cast<uint32_t>(codeEnd));
        codeEnd += procedure.code.size();
        entry += sizeof(StoredProcedure);
    }
    // The tail is a buffer of its own, so the code never has to be copied. Its offsets are counted
    // from the end of the code.
    Region tail;
    Append(tail, codeEnd, shared, header.sharedOffset, header.sharedSize);
    Append(tail, codeEnd, debug, header.debugOffset, header.debugSize);
    Append(tail, codeEnd, classes, header.classListOffset, header.classListSize);
    Append(tail, codeEnd, externals, header.externalListOffset, header.externalListSize);
    // Last, because the Append calls above still fill in the header.
    image.patch(0, header);

    file.size = codeEnd + tail.size();
    file.head = image.take();
    file.tail = tail.take();
    // The pieces are views: of `head` and `tail` in this object, and of the code in `contents`.
    // They are made after the buffers have reached their final place. `contents` must outlive the
    // file and must not change while it is in use.
    file.pieces = {file.head};
    for (const ProcTableEntry& procedure : contents.procedures) file.pieces.emplace_back(procedure.code);
    file.pieces.emplace_back(file.tail);
    // Must be the last step, since it is given every piece of the finished file. The head may be
    // written but not resized here, or the first piece would point to freed memory.
    SealModule(file.head, file.pieces);
    return Error::None;
}

}  // namespace kx::compiler
