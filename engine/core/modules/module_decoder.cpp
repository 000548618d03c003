// Decoding of module files. Every read goes through a cursor that knows the end of its region.
#include "engine/core/modules/module_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/core/modules/module_checksum.h"
#include "engine/core/modules/module_layout.h"
#include "engine/core/values/error_sink.h"

namespace kx {
namespace {

using namespace module_file;
using Bytes = std::span<const uint8_t>;
using Names = std::vector<std::string>;

// Reports failure by throwing RaisedError, so the nested readers need no status of their own.
// Decode turns the throw into its error code, and CodeSizesBeforeTheRest turns it into an empty
// result; code that runs outside those two must check sizes before it reads through a Cursor.
void Require(bool condition, Error failure = Error::BadModule) {
    if (!condition) throw RaisedError{failure};
}

/// Reads on from a position in one region, and fails with `overrun` at the region's end.
class Cursor {
public:
    // A starting position past the end is accepted here and fails at the first read, so callers
    // can pass offsets from the file unchecked. Offsets count from the start of `region`, whatever
    // its place in the file.
    explicit Cursor(Bytes region, size_t position = 0, Error overrun = Error::BadModule)
        : region_(region), position_(position), overrun_(overrun) {}

    Bytes bytes(size_t count) {
        // Checked before the position moves, and reading exactly to the end is allowed. In a
        // region of 10 bytes at position 8, a count of 2 passes and leaves position 10, while a
        // count of 3 fails.
        Require(position_ + count <= region_.size(), overrun_);
        position_ += count;
        return region_.subspan(position_ - count, count);
    }

    template <class T>
    T read() {
        T value;
        // Copied rather than cast in place, since nothing ensures that the bytes are aligned for
        // T. T must be a plain record whose memory layout is that of the file.
        std::memcpy(static_cast<void*>(&value), bytes(sizeof value).data(), sizeof value);
        return value;
    }

    template <class T>
    std::vector<T> read(size_t count) {
        // The bounds check comes before the vector is allocated, so a count larger than the region
        // can back fails without taking memory for it.
        const Bytes source = bytes(count * sizeof(T));
        std::vector<T> values(count);
        // An empty vector may give a null data(), which memcpy must not be handed even for zero
        // bytes.
        if (count != 0) std::memcpy(static_cast<void*>(values.data()), source.data(), source.size());
        return values;
    }

    // Takes a zero-terminated string and steps over its terminator. For the bytes 'a', 'b', 0 the
    // length is 2 and the cursor moves by 3. Without a terminator, length + 1 is one more than
    // what remains, so bytes() fails with the region's overrun error.
    std::string name() {
        Require(position_ < region_.size(), overrun_);
        const Bytes rest = region_.subspan(position_);
        const auto length = static_cast<size_t>(std::find(rest.begin(), rest.end(), 0) - rest.begin());
        return {reinterpret_cast<const char*>(bytes(length + 1).data()), length};
    }

    Names nameBlock() {
        Names names;
        // An empty name closes the block, so a block cannot hold one. A block that is not closed
        // before the region ends fails inside name().
        for (std::string next = name(); !next.empty(); next = name()) names.push_back(std::move(next));
        // Steps over the padding to whatever follows, counted from the start of the region. A
        // block that starts at 4 and takes 6 bytes ends at 10, and the cursor moves on to 12. This
        // may land past the end, where the next read fails.
        position_ = Aligned(position_);
        return names;
    }

private:
    // A view, so the bytes must outlive the cursor.
    Bytes region_;
    size_t position_;
    Error overrun_;
};

// Offset 0 means that the block is absent and gives no names, which the overload with a count
// accepts only for an empty table.
Names NameBlockAt(Bytes region, size_t offset) {
    return offset != 0 ? Cursor{region, offset}.nameBlock() : Names{};
}

/// A name block that must hold one name for each entry of a table.
Names NameBlockAt(Bytes region, size_t offset, size_t count) {
    Names names = NameBlockAt(region, offset);
    Require(names.size() == count);
    return names;
}

// Reads a TableHead and then as many entries as it counts; the head's flags are dropped. Offset 0
// gives an empty table, which callers can't tell from a table with a count of 0.
template <class Entry>
std::vector<Entry> TableAt(Bytes region, size_t offset) {
    if (offset == 0) return {};
    Cursor cursor{region, offset};
    return cursor.read<Entry>(cursor.read<TableHead>().count);
}

/// The entries of a variable table, without their names.
VariableTable ReadVariables(Cursor& cursor) {
    const auto head = cursor.read<TableHead>();
    return {head.flags, cursor.read<VarEntry>(head.count), {}};
}

// Member entries come first, then one name for each, then the name of the type itself. The names
// are read by count and not as a name block, since an empty name here would otherwise end them
// early.
void ReadMembers(Cursor& cursor, size_t count, TypeDescriptor& type) {
    type.members.entries = cursor.read<VarEntry>(count);
    for (const VarEntry& member : type.members.entries) {
        // A descriptor stores no combined flags for its members, unlike a variable table with its
        // head, so they are gathered here.
        type.members.flags |= member.flags;
        type.members.names.push_back(cursor.name());
    }
    type.name = cursor.name();
}

TypeDescriptor ReadTypeDescriptor(Bytes shared, size_t offset) {
    const auto head = Cursor{shared, offset}.read<DescriptorHead>();
    // A second cursor is confined to the descriptor's own totalSize, so a member count that is too
    // large can't run on into the next descriptor. It starts behind the head, and a totalSize
    // smaller than the head therefore fails at the first read of the body.
    Cursor cursor{Cursor{shared, offset}.bytes(head.totalSize), sizeof head};

    TypeDescriptor type;
    type.kind = static_cast<TypeDescriptor::Kind>(head.kind);
    if (type.kind == TypeDescriptor::Kind::Record) {
        const auto body = cursor.read<RecordBody>();
        type.signature = body.signature;
        type.size = body.size;
        type.flags = body.flags;
        ReadMembers(cursor, body.memberCount, type);
    } else if (type.kind == TypeDescriptor::Kind::Array) {
        const auto body = cursor.read<ArrayBody>();
        type.elementType = body.elementType;
        type.size = body.elementSize;
        type.bounds = cursor.read<DimensionBounds>(body.dimensions);
    } else {
        // The kind is a raw byte cast to the enum, so values beyond the three enumerators can
        // arrive here and are refused.
        Require(type.kind == TypeDescriptor::Kind::Extension);
        const auto body = cursor.read<ExtensionBody>();
        type.signature = body.signature;
        type.hostValue = body.hostValue;
        type.entryPoints = body.entryPoints;
        ReadMembers(cursor, body.memberCount, type);
    }
    return type;
}

// The type count includes the result: 3 means a result type and two parameters. That is why 0 is
// refused before the subtraction, which would otherwise wrap around.
ProcPrototype ReadPrototype(Cursor cursor) {
    const size_t typeCount = cursor.read<TableHead>().count;
    Require(typeCount != 0);
    ProcPrototype prototype;
    prototype.resultType = cursor.read<TypeHandle>();
    prototype.parameterTypes = cursor.read<TypeHandle>(typeCount - 1);
    // Without parameters no name block is read, and the comparison of the two empty lists below
    // still holds.
    if (!prototype.parameterTypes.empty()) prototype.parameterNames = cursor.nameBlock();
    Require(prototype.parameterNames.size() == prototype.parameterTypes.size());
    return prototype;
}

// Tells a file that is too short from one that is no module. The size check comes first because
// this runs outside the try in Decode, and the read after it must not throw. On FileSystem
// `header` is left untouched; on the other errors it holds what the file says.
Error CheckHeader(Bytes start, ModuleFileHeader& header) {
    if (start.size() < sizeof header) return Error::FileSystem;
    header = Cursor{start}.read<ModuleFileHeader>();
    if (header.magic != kMagic || header.version != kVersion) return Error::BadModule;
    if (header.baseSize > kMaxBaseSize) return Error::ModuleBaseTooLarge;
    // A base part smaller than the header would contradict the bytes just read, and base offsets
    // are later measured against this size.
    return header.baseSize < sizeof header ? Error::BadModule : Error::None;
}

// The file ends where its furthest part ends. With a base part of 100, shared data of 60 bytes at
// 140 and debug data of 20 at 200, that is 220. A part of size 0 counts as 0, so its offset has no
// effect. The load data need no term, as they lie in the base part.
size_t FileSize(const ModuleFileHeader& header) {
    const auto end = [](size_t offset, size_t size) { return size != 0 ? offset + size : 0; };
    return std::max({size_t{header.baseSize}, end(header.sharedOffset, header.sharedSize),
                     end(header.debugOffset, header.debugSize), end(header.classListOffset, header.classListSize),
                     end(header.externalListOffset, header.externalListSize)});
}

/// A module file as the decoder reads it: in one piece, or with the code of each procedure apart.
class FileView {
public:
    explicit FileView(Bytes file) : whole_(file), size_(file.size()) {}
    /// The base part, each procedure's code in the order of the file, and `rest`, which goes from `restOffset` to the
    /// end. Every region but the base part's own lies in `rest`.
    FileView(Bytes base, std::vector<std::vector<uint8_t>>& code, Bytes rest, size_t restOffset)
        : whole_(base), code_(&code), rest_(rest), restOffset_(restOffset), size_(restOffset + rest.size()) {}

    // `size` must not exceed the first piece; span::first does not check it. Both callers of
    // Decode have made sure of that beforehand.
    Bytes base(size_t size) const { return whole_.first(size); }

    Bytes region(size_t offset, size_t size) const {
        if (!code_) return Cursor{whole_, offset}.bytes(size);
        Require(offset + size <= size_);
        // Moves a file offset into `rest_`: with restOffset_ 280, offset 300 becomes 20. The
        // subtraction can't wrap, because CodeSizesBeforeTheRest accepts the layout only if every
        // region that isn't empty starts at or behind the end of the code. An empty region may
        // have any offset up to the end, so it is not subtracted.
        return size != 0 ? rest_.subspan(offset - restOffset_, size) : Bytes{};
    }

    /// The code of procedure `index`, which the table says lies at `offset`.
    std::vector<uint8_t> code(size_t index, size_t offset, size_t size) {
        if (!code_) return Cursor{whole_, offset}.read<uint8_t>(size);
        // Moves the bytes out, so each index can be asked for once. `offset` and `size` are not
        // needed: the pieces were cut by the same procedure table.
        return std::move((*code_)[index]);
    }

private:
    Bytes whole_;  ///< Or only the base part, when the rest is apart.
    std::vector<std::vector<uint8_t>>* code_ = nullptr;
    Bytes rest_;
    size_t restOffset_ = 0;
    size_t size_;
};

// Fills the contents in place and appends to their tables, so they should start out empty.
// Procedures are read before the shared data, because prototypes are written into the entries that
// already exist. The file, header and contents are held by reference and must outlive the decoder.
class Decoder {
public:
    /// `file` is at least as long as its header says.
    Decoder(FileView& file, const ModuleFileHeader& header, ModuleContents& contents)
        : file_(file), base_(file.base(header.baseSize)), header_(header), contents_(contents) {}

    void decode() {
        contents_.storageSize = header_.storageSize;
        contents_.descriptorCount = header_.descriptorCount;
        contents_.fileClassNumber = header_.classNumber;
        contents_.compareText = (header_.options & module_option::kCompareText) != 0;
        contents_.encoding = (header_.options & module_option::kWindows1252) != 0
                                 ? platform::ScriptEncoding::Windows1252
                                 : platform::ScriptEncoding::Utf8;
        // Constants must not overlap the header. A size of 0 may come with any offset up to the
        // end of the base part.
        Require(header_.constantsSize == 0 || header_.constantsOffset >= sizeof header_);
        contents_.constants = Cursor{base_, header_.constantsOffset}.read<uint8_t>(header_.constantsSize);

        readProcedures();
        readExternalProcedures();
        readCallTargets();
        readLoadData();
        readSharedData();
        if (header_.classListSize != 0) readClassReferences();
        if (header_.externalListSize != 0) readExternalReferences();
    }

private:
    Bytes region(size_t offset, size_t size) const { return file_.region(offset, size); }

    void readProcedures() {
        const auto table = TableAt<StoredProcedure>(base_, header_.procedureTable);
        Require(table.size() <= kMaxProcedures);
        Names names = NameBlockAt(base_, header_.procedureNames, table.size());

        // The locals of all procedures lie one after another directly behind the procedure table,
        // and this one cursor walks through them. With the table at 68 and two procedures, they
        // begin at 68 + 4 + 2 * 28 = 128.
        Cursor locals{base_, header_.procedureTable + sizeof(TableHead) + table.size() * sizeof(StoredProcedure)};
        size_t codeOffset = header_.baseSize;
        for (size_t i = 0; i < table.size(); ++i) {
            const StoredProcedure& stored = table[i];
            ProcTableEntry& procedure = contents_.procedures.emplace_back();
            procedure.name = std::move(names[i]);
            procedure.signature = stored.signature;
            procedure.firstLine = stored.firstLine;
            procedure.lastLine = stored.lastLine;
            procedure.kind = stored.kind;
            procedure.isPrivate = (stored.flags & StoredProcedure::kPrivate) != 0;

            // Code must follow the base part without gaps or overlaps, in table order. With a base
            // part of 200 and sizes of 30 and 50, the offsets must be 200 and 230, and the shared
            // data must begin at 280.
            Require(stored.codeOffset == codeOffset);
            procedure.code = file_.code(i, codeOffset, stored.codeSize);
            codeOffset += stored.codeSize;

            // A procedure without locals has no block there, so the cursor must stay where it is
            // for the next one.
            if (stored.locals == 0) continue;
            Require(stored.locals == StoredProcedure::kHasLocals);
            procedure.locals = ReadVariables(locals);
            procedure.locals.names = locals.nameBlock();
            Require(procedure.locals.names.size() == procedure.locals.entries.size());
        }
        Require(codeOffset == header_.sharedOffset);
    }

    void readExternalProcedures() {
        contents_.externalScripts = NameBlockAt(base_, header_.scriptNames);
        const auto table = TableAt<StoredExternDecl>(base_, header_.externalTable);
        const Names names = NameBlockAt(base_, header_.externalNames, table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            contents_.externalProcedures.push_back({names[i], table[i].signature, table[i].script});
        }
    }

    void readCallTargets() {
        for (const auto& stored : TableAt<StoredCallTarget>(base_, header_.callTargetTable)) {
            contents_.callTargets.push_back({stored.routineValue, stored.result, stored.index, stored.convention,
                                             stored.invokeKind, stored.flags, stored.ownerType});
        }
    }

    void readLoadData() {
        Require(header_.loadOffset >= sizeof header_);
        // The directory and tables that follow are confined to the load data, and their offsets
        // count from its start.
        const Bytes load = Cursor{base_, header_.loadOffset}.bytes(header_.loadSize);
        const auto directory = Cursor{load}.read<LoadDataDirectory>();
        contents_.libraries = NameBlockAt(load, directory.libraryNames);
        // Imports are resolved here because their entry names lie in the load data, while the
        // import table lies in the base part and the declared names in the debug data.
        readImports(NameBlockAt(load, directory.entryNames));

        const auto globals = TableAt<StoredGlobal>(load, directory.globalTable);
        const Names names = NameBlockAt(load, directory.globalNames, globals.size());
        for (size_t i = 0; i < globals.size(); ++i) {
            contents_.globals.push_back({globals[i].variable, globals[i].signature, globals[i].size, names[i]});
        }
    }

    void readImports(const Names& entryNames) {
        const auto table = TableAt<StoredImport>(base_, header_.importTable);
        const Bytes debug = region(header_.debugOffset, header_.debugSize);
        // The directory is read even when there are no imports, so a module without debug data is
        // refused.
        const Names names = NameBlockAt(debug, Cursor{debug}.read<DebugDataDirectory>().importNames, table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            DllImportEntry& import = contents_.imports.emplace_back();
            import.library = table[i].library;
            import.declaredName = names[i];
            if ((table[i].flags & StoredImport::kByOrdinal) != 0) {
                import.ordinal = table[i].entry;
            } else {
                // `entry` is a position in the name list here, so it must be checked before it is
                // used as an index.
                Require(table[i].entry < entryNames.size());
                import.entryName = entryNames[table[i].entry];
            }
        }
    }

    void readSharedData() {
        const Bytes shared = region(header_.sharedOffset, header_.sharedSize);
        const auto directory = Cursor{shared}.read<SharedDataDirectory>();
        if (directory.variableTable != 0) {
            Cursor cursor{shared, directory.variableTable};
            contents_.variables = ReadVariables(cursor);
        }
        // Names are kept apart from the table. Without a variable table the count is 0, and a name
        // block that holds any name is refused.
        contents_.variables.names = NameBlockAt(shared, directory.variableNames, contents_.variables.entries.size());

        const auto typeOffsets = TableAt<uint32_t>(shared, directory.typeTable);
        Require(typeOffsets.size() <= kMaxTypeDescriptors);
        for (uint32_t offset : typeOffsets) contents_.types.push_back(ReadTypeDescriptor(shared, offset));

        // A module has prototypes exactly when it has procedures. With none, the cursor below
        // starts at 0 but is not read.
        Require(contents_.procedures.empty() == (directory.prototypeArray == 0));
        Cursor prototypeOffsets{shared, directory.prototypeArray};
        for (ProcTableEntry& procedure : contents_.procedures) {
            // The array holds one offset for each procedure, in the order of the procedure table.
            // Each prototype is read by a cursor of its own, so prototypes may lie anywhere in the
            // shared data.
            procedure.prototype = ReadPrototype(Cursor{shared, prototypeOffsets.read<uint32_t>()});
        }
    }

    void readClassReferences() {
        // Running off the end of this list fails with Internal. A region that does not fit into
        // the file still fails with BadModule, since region() checks that before the cursor
        // exists.
        Cursor list{region(header_.classListOffset, header_.classListSize), 0, Error::Internal};
        const auto highestNumber = list.read<uint16_t>();
        // The list ends with an empty name, not with a count. The leading number is the upper
        // limit for class numbers and says nothing about how many entries follow.
        for (std::string name = list.name(); !name.empty(); name = list.name()) {
            const auto number = list.read<uint16_t>();
            Require(number <= highestNumber);
            contents_.classReferences.push_back({std::move(name), number, list.read<uint32_t>()});
        }
    }

    void readExternalReferences() {
        Cursor list{region(header_.externalListOffset, header_.externalListSize), 0, Error::Internal};
        const auto countPlusOne = list.read<uint16_t>();
        // The stored number is one more than the count: 3 gives two references, and both 1 and 0
        // give none.
        for (size_t i = 1; i < countPlusOne; ++i) {
            ExternalReference& reference = contents_.externalReferences.emplace_back();
            reference.name = list.name();
            reference.classNumber = list.read<uint16_t>();
            // The record's length precedes it, and its cursor is confined to that length. An
            // argument count too large for the record thus fails with BadModule, while a record
            // that overruns the list fails with Internal. The list goes on behind the stated
            // length, whatever part of the record was used.
            Cursor record{list.bytes(list.read<uint16_t>())};
            const auto stored = record.read<StoredProcRecord>();
            reference.convention = stored.convention;
            reference.flags = stored.flags;
            reference.invokeKind = stored.invokeKind;
            reference.routineKind = stored.routineKind;
            reference.resultType = stored.resultType;
            reference.ownerType = stored.ownerType;
            reference.argumentTypes = record.read<TypeHandle>(stored.argumentCount);
        }
    }

    FileView& file_;
    Bytes base_;
    const ModuleFileHeader& header_;
    ModuleContents& contents_;
};

// The place where RaisedError becomes a returned code. After a failure `contents` keeps what was
// decoded up to that point, so the caller must not use it.
Error Decode(FileView& file, const ModuleFileHeader& header, ModuleContents& contents) {
    try {
        Decoder{file, header, contents}.decode();
        return Error::None;
    } catch (const RaisedError& error) {
        return error.code;
    }
}

/// Reads a file on from its start in pieces of 32 KiB, however small the parts that are asked for, since each read
/// through the hooks costs.
class PieceReader {
public:
    // Keeps a reference to the hook, which must outlive the reader.
    explicit PieceReader(const ModuleReader& read) : read_(read) {}

    /// Appends to `bytes` until it holds `size` or the file ends, and gives its size. Memory is taken as the bytes
    /// arrive, since a damaged header may claim any size.
    size_t readUpTo(std::vector<uint8_t>& bytes, size_t size) {
        // Caps the reservation at 4 MiB; beyond that the vector grows as bytes are inserted.
        constexpr size_t kMostTakenOnTrust = 4 << 20;
        bytes.reserve(std::min(size, kMostTakenOnTrust));
        // `size` is the total wanted in `bytes`, not an amount to add. ReadModule asks for the
        // header's 68 bytes and then, with the same vector, for a base part of 200, which takes
        // 132 more. What is left of a piece serves the next call, even one with another vector.
        while (bytes.size() < size && (consumed_ < filled_ || refill())) {
            const size_t taken = std::min(size - bytes.size(), filled_ - consumed_);
            bytes.insert(bytes.end(), &piece_[consumed_], &piece_[consumed_] + taken);
            consumed_ += taken;
        }
        return bytes.size();
    }

private:
    static constexpr size_t kPieceSize = 32 * 1024;

    /// A read that falls short ends the file, whether it ended or failed: nothing after a gap may be taken.
    bool refill() {
        if (hasEnded_) return false;
        // Overwrites the piece, so it may be called only when all of it was consumed, as the
        // condition in readUpTo ensures. After a short read its bytes are still handed out, and
        // the next refill gives false.
        filled_ = read_(piece_.get(), kPieceSize);
        consumed_ = 0;
        hasEnded_ = filled_ < kPieceSize;
        return filled_ != 0;
    }

    const ModuleReader& read_;
    std::unique_ptr<uint8_t[]> piece_ = std::make_unique_for_overwrite<uint8_t[]>(kPieceSize);
    size_t filled_ = 0;
    size_t consumed_ = 0;
    bool hasEnded_ = false;
};

/// The size of each procedure's code, where the table has the code follow the base part in order, and every region
/// but the load data lie behind it; nothing where the file is laid out in any other way, or `base` is short.
std::optional<std::vector<size_t>> CodeSizesBeforeTheRest(Bytes base, const ModuleFileHeader& header, size_t fileSize) {
    // Must come before base.first(), which requires that many bytes. The caller then falls back to
    // DecodeModule, which reports the short file.
    if (base.size() < header.baseSize) return std::nullopt;
    std::vector<StoredProcedure> table;
    try {
        table = TableAt<StoredProcedure>(base.first(header.baseSize), header.procedureTable);
    } catch (const RaisedError&) {
        return std::nullopt;
    }
    std::vector<size_t> sizes;
    size_t codeEnd = header.baseSize;
    for (const StoredProcedure& stored : table) {
        // The same rule that readProcedures enforces, but here a mismatch is no error: it sends
        // the file to the path that decodes it in one piece.
        if (stored.codeOffset != codeEnd) return std::nullopt;
        sizes.push_back(stored.codeSize);
        codeEnd += stored.codeSize;
    }
    const auto isBehind = [&](size_t offset, size_t size) { return size == 0 || offset >= codeEnd; };
    const bool isLaidOut =
        codeEnd == header.sharedOffset && codeEnd <= fileSize && isBehind(header.sharedOffset, header.sharedSize) &&
        isBehind(header.debugOffset, header.debugSize) && isBehind(header.classListOffset, header.classListSize) &&
        isBehind(header.externalListOffset, header.externalListSize);
    if (!isLaidOut) return std::nullopt;
    return sizes;
}

}  // namespace

Error MeasureModule(Bytes start, size_t& fileSize) {
    ModuleFileHeader header;
    const Error status = CheckHeader(start, header);
    // Computed even when the header is refused, so the size means something only if the status is
    // None. For a start shorter than a header it is 0, from the header's defaults.
    fileSize = FileSize(header);
    return status;
}

Error CheckModuleFile(Bytes file, uint8_t mask) {
    std::array<uint8_t, sizeof(ModuleFileHeader)> start;
    // A file shorter than a header gives a shorter view, which CheckHeader then refuses; the bytes
    // of `start` behind it stay unset and are not looked at.
    const Bytes stored = file.first(std::min(file.size(), start.size()));
    std::transform(stored.begin(), stored.end(), start.begin(), [&](uint8_t byte) { return byte ^ mask; });
    ModuleFileHeader header;
    if (const Error status = CheckHeader(Bytes{start}.first(stored.size()), header); Failed(status)) return status;
    if (file.size() < FileSize(header)) return Error::FileSystem;
    // Bytes behind the end that the header gives are left out of the checksum, so a longer file
    // can still pass.
    const Bytes pieces[] = {file.first(FileSize(header))};
    return IsIntact(pieces, mask) ? Error::None : Error::BadModule;
}

Error DecodeModule(Bytes file, ModuleContents& contents) {
    if (const Error status = CheckModuleFile(file); Failed(status)) return status;
    ModuleFileHeader header;
    // Only fills `header`: the same bytes passed this check a moment ago, with a mask of 0.
    CheckHeader(file, header);
    FileView view{file};
    return Decode(view, header, contents);
}

Error ReadModule(const ModuleReader& read, ModuleContents& contents) {
    PieceReader file{read};
    std::vector<uint8_t> start;
    file.readUpTo(start, sizeof(ModuleFileHeader));
    ModuleFileHeader header;
    if (const Error status = CheckHeader(start, header); Failed(status)) return status;
    const size_t fileSize = FileSize(header);
    file.readUpTo(start, header.baseSize);
    const std::optional<std::vector<size_t>> codeSizes = CodeSizesBeforeTheRest(start, header, fileSize);
    if (!codeSizes) {
        // `start` already holds the base part, or as much of it as there was, and is extended to
        // the whole file. If the file ends early, DecodeModule finds it shorter than its header
        // says.
        file.readUpTo(start, fileSize);
        return DecodeModule(start, contents);
    }

    std::vector<std::vector<uint8_t>> code(codeSizes->size());
    for (size_t i = 0; i < code.size(); ++i) {
        // Reading in table order is reading in file order, as the layout check has shown, so the
        // reader need not go back.
        if (file.readUpTo(code[i], (*codeSizes)[i]) < (*codeSizes)[i]) return Error::FileSystem;
    }
    std::vector<uint8_t> rest;
    const size_t restSize = fileSize - header.sharedOffset;
    if (file.readUpTo(rest, restSize) < restSize) return Error::FileSystem;
    // The pieces put end to end are the file's bytes from 0 to fileSize, which is what
    // DecodeModule checks as one piece. They are views of the code vectors, so the check must be
    // done before decoding moves the code out.
    std::vector<Bytes> pieces{start};
    pieces.insert(pieces.end(), code.begin(), code.end());
    pieces.push_back(rest);
    if (!IsIntact(pieces)) return Error::BadModule;
    FileView view{start, code, rest, header.sharedOffset};
    return Decode(view, header, contents);
}

}  // namespace kx
