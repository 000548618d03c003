// What a compiled module holds, as plain native data. The compiler fills a ModuleContents and
// encodes it; the loader decodes one and verifies it. The bytes are in module_layout.h.
//
// Inside a module, the number word of a type is: a class number *of the file* for objects, an index
// into `types` for records, extension types and arrays, and the length of a fixed-length string.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/values/type_handle.h"
#include "platform/text/utf8.h"

namespace kx {

/// The storage flags of variables, Globals and record members. The low bits say which walks of the
/// variable traversal have work to do there.
namespace storage_flag {
inline constexpr uint16_t kInitialise = 0x01;
inline constexpr uint16_t kRelease = 0x02;
inline constexpr uint16_t kAutomatic = 0x04;  ///< lives in the frame
inline constexpr uint16_t kExtension = 0x08;  ///< is or holds a value of an extension type
inline constexpr uint16_t kCopyFixUp = 0x10;
inline constexpr uint16_t kConstant = 0x20;  ///< the value is in the constant data, at the offset
inline constexpr uint16_t kObjectReference = 0x40;
inline constexpr uint16_t kClassWord = 0x80;
inline constexpr uint16_t kRegistered = 0x0100;  ///< declared by the host
inline constexpr uint16_t kAutoCreate = 0x0400;  ///< the class makes an object for each variable

inline constexpr uint16_t kText = kRelease | kCopyFixUp;  ///< Strings and Variants
inline constexpr uint16_t kArray = kInitialise | kRelease | kCopyFixUp;
inline constexpr uint16_t kObject = kInitialise | kObjectReference | kClassWord;
inline constexpr uint16_t kObjectMember = kInitialise | kRelease | kCopyFixUp | kClassWord;
inline constexpr uint16_t kExtensionType = kInitialise | kRelease | kExtension;
}  // namespace storage_flag

/// The size of one slot of a descriptor area, which holds Strings, arrays and dialog handles.
inline constexpr size_t kDescriptorSlotSize = 8;
/// The frame offset of the first parameter; each further one lies kParameterSlotSize lower.
inline constexpr int kFirstParameterOffset = -52;
inline constexpr int kParameterSlotSize = 4;

inline constexpr size_t kMaxProcedures = 512;
inline constexpr size_t kMaxProcedureNameLength = 40;
inline constexpr size_t kMaxTypeDescriptors = 512;

/// What a variable table calls the variables that no script can name.
inline constexpr std::string_view kHiddenName = "_";

/// A variable or a record member.
struct VarEntry {
    TypeHandle type{};
    /// In the frame for an automatic local, in module storage for other variables, in the record for a member. Where
    /// UsesDescriptorSlot holds for a variable, it counts from the descriptor area. Parameters are in no table.
    uint16_t offset = 0;
    uint16_t flags = 0;

    bool has(uint16_t mask) const { return (flags & mask) == mask; }
};

/// Whether a variable of this type takes a descriptor slot rather than plain storage.
constexpr bool UsesDescriptorSlot(TypeHandle type) {
    return type.isArray() || type.is(TypeCode::String) || type.is(TypeCode::DialogHandle);
}

struct VariableTable {
    uint16_t flags = 0;  ///< the entries' flags together; static locals do not count
    std::vector<VarEntry> entries;
    std::vector<std::string> names;  ///< one for each entry
};

struct DimensionBounds {
    int16_t lower = 0;
    int16_t upper = 0;
};

/// TypeDescriptor::flags of a record.
namespace record_flag {
inline constexpr uint16_t kRegistered = 0x01;  ///< declared by the host
inline constexpr uint16_t kApplicationDialog = 0x02;
inline constexpr uint16_t kUserDialog = 0x04;
}  // namespace record_flag

/// A record type, the shape of one array variable, or an extension (registered data) type.
/// A descriptor refers only to descriptors before it, so walking them always ends. The one exception is a member of
/// an extension type, which takes no storage and may be of that type itself.
struct TypeDescriptor {
    enum class Kind : uint8_t { Record = 0, Array = 1, Extension = 2 };
    Kind kind = Kind::Record;

    /// Bytes in one value of a record, or in one element of an array.
    uint16_t size = 0;

    // Records and extension types.
    std::string name;
    uint32_t signature = 0;
    uint16_t flags = 0;
    VariableTable members;

    // Arrays.
    TypeHandle elementType{};
    std::vector<DimensionBounds> bounds;  ///< first dimension first; none for a dynamic array

    // Extension types.
    uint16_t hostValue = 0;                 ///< handed to the first entry point
    std::array<uint16_t, 4> entryPoints{};  ///< indexes into the module's imports
};

struct ProcPrototype {
    TypeHandle resultType{};
    std::vector<TypeHandle> parameterTypes;
    std::vector<std::string> parameterNames;
};

struct ProcTableEntry {
    std::string name;
    uint32_t signature = 0;
    uint16_t firstLine = 0;
    uint16_t lastLine = 0;
    uint16_t kind = 0;
    bool isPrivate = false;  ///< other scripts may not call it
    ProcPrototype prototype;
    VariableTable locals;
    /// Empty only for a procedure that was never given a body; otherwise it begins with ENTER.
    std::vector<uint8_t> code;
};

struct GlobalVarEntry : VarEntry {
    uint32_t signature = 0;
    uint16_t size = 0;
    std::string name;
};

/// A procedure declared as living in another script.
struct ExternDeclEntry {
    std::string name;
    uint32_t signature = 0;
    uint16_t script = 0;  ///< index into externalScripts
};

/// A routine of a library, by entry name or, when that is empty, by ordinal.
struct DllImportEntry {
    uint16_t library = 0;  ///< index into libraries
    uint16_t ordinal = 0;
    std::string entryName;
    std::string declaredName;
};

/// An external routine that the code calls.
struct CallTargetEntry {
    /// How the routine is found, and so what `index` is.
    enum class Kind : uint8_t {
        Import = 0,     ///< an index into imports
        Reference = 1,  ///< an index into externalReferences
        Method = 2,     ///< an index into the method table of the object called
        Builtin = 3,    ///< a builtin's id
        Dispatch = 4,   ///< the constant-data offset of the argument types; see routineValue
    };
    static constexpr uint8_t kKindMask = 0x07;
    static constexpr uint8_t kObjectResult = 0x08;
    static constexpr uint8_t kObjectFirst = 0x10;
    static constexpr uint8_t kResultParameter = 0x20;

    uint32_t routineValue = 0;
    uint16_t result = 0;  ///< the type word; with kObjectResult, the file's class number
    uint16_t index = 0;
    uint16_t convention = 0;  ///< as declared, not yet mapped
    uint16_t invokeKind = 0;
    uint8_t flags = 0;
    TypeHandle ownerType{};

    Kind kind() const { return static_cast<Kind>(flags & kKindMask); }
};

/// A call description in the constant data: the call-target index (a word), the argument byte
/// count (a byte), then one argument code for each argument.
inline constexpr size_t kCallDescriptionHeadSize = 3;

/// A registered class that the module was compiled against.
struct ClassReference {
    std::string name;
    uint16_t number = 0;  ///< what the file calls it
    uint32_t version = 0;
};

/// A host routine that the loader must find again, by name and signature.
struct ExternalReference {
    std::string name;          ///< empty for a class's default member
    uint16_t classNumber = 0;  ///< of the file; 0 for a global procedure
    uint16_t convention = 0;
    uint16_t flags = 0;
    uint16_t invokeKind = 0;
    uint16_t routineKind = 0;
    TypeHandle resultType{};
    TypeHandle ownerType{};
    std::vector<TypeHandle> argumentTypes;
};

struct ModuleContents {
    uint16_t storageSize = 0;      ///< plain data, then the descriptor area
    uint16_t descriptorCount = 0;  ///< slots in the descriptor area
    uint16_t fileClassNumber = 0;  ///< the class an object module implements, else 0
    bool compareText = false;      ///< Option Compare Text
    /// That of its source: how text from outside enters its code (platform::IncomingText).
    platform::ScriptEncoding encoding = platform::ScriptEncoding::Utf8;

    std::vector<uint8_t> constants;
    std::vector<ProcTableEntry> procedures;
    VariableTable variables;  ///< module-level variables and constants; static locals as "_"
    std::vector<GlobalVarEntry> globals;
    std::vector<TypeDescriptor> types;

    std::vector<std::string> externalScripts;
    std::vector<ExternDeclEntry> externalProcedures;
    std::vector<CallTargetEntry> callTargets;
    std::vector<std::string> libraries;
    std::vector<DllImportEntry> imports;
    std::vector<ClassReference> classReferences;
    std::vector<ExternalReference> externalReferences;

    /// Where the descriptor area begins in the module's storage.
    size_t descriptorAreaOffset() const { return storageSize - descriptorCount * kDescriptorSlotSize; }
};

/// One name field of a table's entries, as the file's name block has it: without the empty ones.
template <class Entry>
std::vector<std::string> NamesOf(const std::vector<Entry>& entries, std::string Entry::*field) {
    std::vector<std::string> names;
    for (const Entry& entry : entries) {
        if (!(entry.*field).empty()) names.push_back(entry.*field);
    }
    return names;
}

}  // namespace kx
