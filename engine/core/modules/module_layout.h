// The records of a module file, byte for byte; docs/file-formats.md shows how they fit together. Only the encoder and
// the decoder need them: everything else works on a ModuleContents. Numbers are little-endian, as they are in memory.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/core/modules/module_format.h"

namespace kx::module_file {

static_assert(std::endian::native == std::endian::little);

inline constexpr uint8_t kFormatMark = 1;
inline constexpr uint16_t kMagic = 0xFEED;
inline constexpr uint16_t kVersion = 0x0413;
inline constexpr size_t kMaxBaseSize = 0xFF53;
inline constexpr size_t kMaxRegionSize = 0xFFFF;
/// Tables, name blocks, descriptors and prototypes begin on a multiple of this within their region.
inline constexpr size_t kAlignment = 4;

constexpr size_t Aligned(size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

/// The bits of ModuleFileHeader::options. Modules written before a bit was given have it clear, so its clear state is
/// what they do: such a module takes text from outside with its bytes as they are, as a UTF-8 module does.
namespace module_option {
inline constexpr uint16_t kCompareText = 0x0001;  ///< Option Compare Text
inline constexpr uint16_t kWindows1252 = 0x0002;  ///< The source was in Windows-1252.
}  // namespace module_option

/// Word offsets lie in the base part, and all count from the start of the file; 0 means that the part is absent.
struct ModuleFileHeader {
    uint8_t formatMark = kFormatMark;
    std::array<uint8_t, 3> checksumMark{};  ///< See module_checksum.h.
    uint32_t checksum = 0;
    uint32_t sharedOffset = 0;
    uint32_t debugOffset = 0;
    uint32_t classListOffset = 0;
    uint32_t externalListOffset = 0;
    uint16_t magic = kMagic;
    uint16_t version = kVersion;
    uint16_t baseSize = 0;  ///< Also where the code begins.
    uint16_t constantsOffset = 0;
    uint16_t constantsSize = 0;
    uint16_t storageSize = 0;
    uint16_t descriptorCount = 0;
    uint16_t procedureTable = 0;
    uint16_t procedureNames = 0;
    uint16_t externalTable = 0;
    uint16_t scriptNames = 0;
    uint16_t externalNames = 0;
    uint16_t callTargetTable = 0;
    uint16_t importTable = 0;
    uint16_t loadSize = 0;
    uint16_t loadOffset = 0;
    uint16_t sharedSize = 0;
    uint16_t debugSize = 0;
    uint16_t classListSize = 0;
    uint16_t externalListSize = 0;
    uint16_t classNumber = 0;
    uint16_t options = 0;  ///< module_option
};
static_assert(sizeof(ModuleFileHeader) == 68);

// The offsets of a directory count from the start of its region.

struct LoadDataDirectory {
    uint16_t libraryNames = 0;
    uint16_t entryNames = 0;
    uint16_t globalTable = 0;
    uint16_t globalNames = 0;
};

struct SharedDataDirectory {
    uint16_t variableTable = 0;
    uint16_t variableNames = 0;
    std::array<uint16_t, 2> reserved{};
    uint16_t prototypeArray = 0;
    uint16_t typeTable = 0;
};

struct DebugDataDirectory {
    uint16_t reserved = 0;
    uint16_t importNames = 0;
};

struct TableHead {
    uint16_t count = 0;
    uint16_t flags = 0;
};

struct StoredProcedure {
    static constexpr uint32_t kHasLocals = 0xFFFFFFFF;
    static constexpr uint16_t kPrivate = 0x0001;

    uint32_t codeOffset = 0;
    uint32_t signature = 0;
    uint32_t locals = 0;
    std::array<uint16_t, 3> reserved{};
    uint16_t firstLine = 0;
    uint16_t lastLine = 0;
    uint16_t codeSize = 0;
    uint16_t kind = 0;
    uint16_t flags = 0;
};
static_assert(sizeof(StoredProcedure) == 28);

// These are stored as they are.
static_assert(sizeof(VarEntry) == 8 && sizeof(DimensionBounds) == 4);

struct StoredGlobal {
    VarEntry variable;
    uint32_t signature = 0;
    uint16_t size = 0;
    uint16_t reserved = 0;
};
static_assert(sizeof(StoredGlobal) == 16);

struct StoredExternDecl {
    uint32_t signature = 0;
    uint16_t script = 0;
    uint16_t reserved = 0;
};
static_assert(sizeof(StoredExternDecl) == 8);

struct StoredCallTarget {
    uint32_t routineValue = 0;
    uint16_t result = 0;
    uint16_t index = 0;
    uint16_t convention = 0;
    uint16_t reserved1 = 0;
    uint16_t invokeKind = 0;
    uint16_t reserved2 = 0;
    uint8_t flags = 0;
    std::array<uint8_t, 3> reserved3{};
    TypeHandle ownerType;
};
static_assert(sizeof(StoredCallTarget) == 24);

struct StoredImport {
    static constexpr uint16_t kByOrdinal = 0x0001;

    uint16_t library = 0;
    uint16_t reserved = 0;
    uint16_t flags = 0;
    uint16_t entry = 0;  ///< The ordinal, or an index into the entry names.
};
static_assert(sizeof(StoredImport) == 8);

/// Every type descriptor begins with this; one of the three bodies follows.
struct DescriptorHead {
    uint8_t kind = 0;
    uint8_t reserved = 0;
    uint16_t totalSize = 0;
};

/// Followed by the members, their names, the type's name and an empty name.
struct RecordBody {
    uint32_t reserved1 = 0;
    uint32_t signature = 0;
    uint16_t size = 0;
    uint16_t memberCount = 0;
    uint16_t flags = 0;
    uint16_t reserved2 = 0;
};
static_assert(sizeof(DescriptorHead) + sizeof(RecordBody) == 20);

/// Followed by the bounds.
struct ArrayBody {
    TypeHandle elementType;
    uint8_t dimensions = 0;
    uint8_t reserved = 0;
    uint16_t elementSize = 0;
};
static_assert(sizeof(DescriptorHead) + sizeof(ArrayBody) == 12);

/// Followed by the same as a RecordBody.
struct ExtensionBody {
    uint32_t reserved1 = 0;
    uint16_t hostValue = 0;
    uint16_t reserved2 = 0;
    uint32_t signature = 0;
    std::array<uint16_t, 4> entryPoints{};
    uint16_t memberCount = 0;
    uint16_t reserved3 = 0;
};
static_assert(sizeof(DescriptorHead) + sizeof(ExtensionBody) == 28);

/// A routine's signature in the external reference list, followed by its argument types.
struct StoredProcRecord {
    static constexpr uint16_t kUnbound = 0xFFFF;

    std::array<uint16_t, 4> addresses{};
    uint16_t binding = kUnbound;
    TypeHandle resultType;
    uint16_t convention = 0;
    uint16_t reserved1 = 0;
    uint16_t argumentCount = 0;
    uint16_t flags = 0;
    uint16_t invokeKind = 0;
    uint16_t reserved2 = 0;
    uint16_t routineKind = 0;
    uint16_t reserved3 = 0;
    uint16_t runtimeSlot = kUnbound;
    std::array<uint16_t, 2> parameterNames{};
    TypeHandle ownerType;
};
static_assert(sizeof(StoredProcRecord) == 40);

/// Both arrays of offsets take more room than their offsets need. The rest is zero.
constexpr size_t TypeTableSize(size_t count) {
    return count * 28 - 20;
}
constexpr size_t PrototypeArraySize(size_t count) {
    return count * 8 - 4;
}

}  // namespace kx::module_file
