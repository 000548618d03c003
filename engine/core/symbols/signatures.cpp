// A signature is the running register of a CRC-32, never inverted, over short tagged blocks.
#include "engine/core/symbols/signatures.h"

#include <array>
#include <optional>

#include "engine/core/symbols/name_resolution.h"
#include "engine/core/symbols/symbol_classes.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

// Turns a declaration into a 32-bit number by feeding its bytes to a Checksum that each public
// function starts afresh. Named declarations open with a tag and the name; types go through
// SignatureOfTypeRef, which takes off flags, unwraps an array and then sums a simple tag, a name,
// a descriptor's stored signature or one byte folded from a class name. Order matters throughout,
// and so do the numbers of the tags, because each tag is itself a summed byte.
enum class Tag : uint8_t {
    Unknown = 0,
    String = 1,
    NoValue = 2,
    FixedString = 3,
    Integer = 4,
    Long = 5,
    Single = 6,
    Double = 7,
    Constant = 8,
    Currency = 9,
    Date = 10,
    Variant = 11,
    Bounds = 16,
    DynamicArray = 17,
    Record = 32,
    Extension = 33,
    ClassObject = 34,
    NewObject = 35,
    AppDialog = 36,
    Procedure = 64,
    ByValue = 96,
    Optional = 112,
};

// Entry n is what eight single-bit steps make of the byte n, so that Checksum takes a whole byte
// in one lookup. For 0x80, seven steps shift the bit down to 1 and the eighth gives the polynomial
// itself, 0xEDB88320.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    constexpr uint32_t kPolynomial = 0xEDB88320;
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
        table[byte] = crc;
    }
    return table;
}();

class Checksum {
public:
    uint32_t value() const { return crc_; }

    void byte(uint8_t value) { crc_ = kCrcTable[(crc_ ^ value) & 0xFF] ^ (crc_ >> 8); }
    void tag(Tag value) { byte(static_cast<uint8_t>(value)); }
    void word(uint16_t value) {
        byte(static_cast<uint8_t>(value));
        byte(static_cast<uint8_t>(value >> 8));
    }
    void dword(uint32_t value) {
        word(static_cast<uint16_t>(value));
        word(static_cast<uint16_t>(value >> 16));
    }

private:
    uint32_t crc_ = 0xFFFFFFFF;
};

/// How a record type is told from another.
enum class Records { ByName, ByDescriptor };
/// What the number of an array type names: the array's own descriptor, or at once the type of its elements.
enum class ArrayNumber { OfDescriptor, OfElement };

std::optional<Tag> TagOfSimpleType(uint16_t typeWord) {
    switch (static_cast<TypeCode>(typeWord)) {
        case TypeCode::String: return Tag::String;
        case TypeCode::NoValue: return Tag::NoValue;
        case TypeCode::FixedString: return Tag::FixedString;
        case TypeCode::Variant: return Tag::Variant;
        case TypeCode::Integer: return Tag::Integer;
        case TypeCode::Long: return Tag::Long;
        case TypeCode::Single: return Tag::Single;
        case TypeCode::Double: return Tag::Double;
        case TypeCode::Currency: return Tag::Currency;
        case TypeCode::Date: return Tag::Date;
        default: return std::nullopt;
    }
}

// A host may register a prototype whose numbers name no descriptor.
const TypeDescriptor& DescriptorAt(const SignatureScope& scope, uint16_t index) {
    static const TypeDescriptor missing;
    return index < scope.types.size() ? scope.types[index] : missing;
}

void SignatureOfName(Checksum& sum, Tag tag, std::string_view name) {
    sum.tag(tag);
    // Upper case makes names that differ only in case sum alike, and the closing zero marks where
    // the name ends, so that the bytes after it cannot pass for more of it.
    for (char character : name) sum.byte(static_cast<uint8_t>(platform::ToUpper(character)));
    sum.byte(0);
}

// The class's name and not its number, which differs from one instance to the next.
uint8_t SignatureNameByte(const Instance& owner, Tag tag, uint16_t classNumber) {
    const moxSymbol* symbol = SymbolByNumber(owner, classNumber);
    const uint16_t hash = symbol ? SymbolNameHash(symbol->name()) : 0;
    // Folds tag and hash into one byte: tag 34 (0x22) with the hash 0x1234 gives 0x22 ^ 0x12 ^
    // 0x34 = 0x04. A number that names no symbol has hash 0, which leaves the tag alone.
    return static_cast<uint8_t>(static_cast<uint8_t>(tag) ^ (hash >> 8) ^ hash);
}

/// Adds what makes `type` an array, and gives the type of its elements.
TypeHandle SumArrayShape(Checksum& sum, const SignatureScope& scope, TypeHandle type, ArrayNumber arrayNumber) {
    const TypeDescriptor& array = DescriptorAt(scope, type.number);
    if (type.isDynamicArray()) {
        sum.tag(Tag::DynamicArray);
    } else {
        sum.tag(Tag::Bounds);
        // One dimension from 0 to 9 is summed as 16, 1, 0, 0, 9, 0, each bound low byte first; a
        // dynamic array adds 17 alone.
        sum.byte(static_cast<uint8_t>(array.bounds.size()));
        for (const auto& bounds : array.bounds) {
            sum.word(static_cast<uint16_t>(bounds.lower));
            sum.word(static_cast<uint16_t>(bounds.upper));
        }
    }
    // The number named the array and not a length, so it is cleared before the elements are
    // summed.
    if (!type.isUserType()) return type.element().withNumber(0);
    return type.element().withNumber(arrayNumber == ArrayNumber::OfElement ? type.number : array.elementType.number);
}

void SignatureOfTypeRef(Checksum& sum, const SignatureScope& scope, TypeHandle type, Records records,
                        ArrayNumber arrayNumber) {
    if (type.isByValue()) sum.tag(Tag::ByValue);
    if (type.isOptional()) sum.tag(Tag::Optional);
    type = type.without(TypeHandle::kByValue | TypeHandle::kOptional);
    if (type.isArray()) type = SumArrayShape(sum, scope, type, arrayNumber);

    if (const std::optional<Tag> tag = TagOfSimpleType(type.word)) {
        sum.tag(*tag);
        if (tag != Tag::FixedString) return;
        sum.byte('#');
        sum.byte('#');
        sum.word(type.number);
        return;
    }

    // The descriptor's own signature must be filled in before this runs. Through it, a change
    // inside a nested record reaches the sums that include that record by descriptor.
    const auto byDescriptor = [&](Tag tag) {
        sum.tag(tag);
        sum.dword(DescriptorAt(scope, type.number).signature);
    };
    switch (static_cast<TypeCode>(type.word)) {
        case TypeCode::Record:
        case TypeCode::AppDialog:
            // By name, a dialog takes the Record tag as well and sums like a record of the same
            // name; by descriptor the two keep different tags.
            if (records == Records::ByName) {
                SignatureOfName(sum, Tag::Record, DescriptorAt(scope, type.number).name);
            } else {
                byDescriptor(type.is(TypeCode::Record) ? Tag::Record : Tag::AppDialog);
            }
            break;
        case TypeCode::Adt: byDescriptor(Tag::Extension); break;
        case TypeCode::NewObject: sum.byte(SignatureNameByte(scope.owner, Tag::NewObject, type.number)); break;
        case TypeCode::ClassObject: sum.byte(SignatureNameByte(scope.owner, Tag::ClassObject, type.number)); break;
        default: break;
    }
}

Tag ValueClassOf(uint16_t typeWord) {
    const TypeHandle type{typeWord, 0};
    const bool isText = type == TypeCode::String || type == TypeCode::FixedString;
    if (!isText && typeWord < TypeHandle::kNumeric) return Tag::Variant;
    return TagOfSimpleType(typeWord).value_or(Tag::Unknown);
}

}  // namespace

uint32_t SignatureOfType(const SignatureScope& scope, TypeHandle type) {
    Checksum sum;
    SignatureOfTypeRef(sum, scope, type, Records::ByName, ArrayNumber::OfDescriptor);
    return sum.value();
}

// The text "Hi" is summed as 8, 1, 'H', 'i'. Unlike a name, the value keeps its case and gets
// neither a length nor a closing zero.
uint32_t SignatureOfConst(uint16_t typeWord, std::span<const uint8_t> value) {
    Checksum sum;
    sum.tag(Tag::Constant);
    sum.tag(ValueClassOf(typeWord));
    for (uint8_t byte : value) sum.byte(byte);
    return sum.value();
}

uint32_t SignatureOfUserType(const SignatureScope& scope, const TypeDescriptor& record) {
    Checksum sum;
    SignatureOfName(sum, Tag::Record, record.name);
    sum.word(static_cast<uint16_t>(record.members.entries.size()));
    // Member names are not summed: renaming a member keeps the signature, while swapping two
    // members of different types changes it.
    for (const VarEntry& member : record.members.entries) {
        SignatureOfTypeRef(sum, scope, member.type, Records::ByDescriptor, ArrayNumber::OfDescriptor);
    }
    return sum.value();
}

uint32_t SignatureOfGlobal(std::string_view typeName) {
    Checksum sum;
    SignatureOfName(sum, Tag::Extension, typeName);
    // Repeats tag, name and closing zero. Stored signatures include this second pass, so it has to
    // stay.
    SignatureOfName(sum, Tag::Extension, typeName);
    return sum.value();
}

uint32_t SignatureOfProc(const SignatureScope& scope, std::string_view name, TypeHandle resultType,
                         std::span<const TypeHandle> parameterTypes) {
    Checksum sum;
    SignatureOfName(sum, Tag::Procedure, name);
    // The count goes in ahead of the types. In a prototype, an array's number names the element
    // type directly, hence OfElement below.
    sum.word(static_cast<uint16_t>(parameterTypes.size()));
    SignatureOfTypeRef(sum, scope, resultType, Records::ByDescriptor, ArrayNumber::OfElement);
    for (TypeHandle type : parameterTypes) {
        SignatureOfTypeRef(sum, scope, type, Records::ByDescriptor, ArrayNumber::OfElement);
    }
    return sum.value();
}

}  // namespace kx
