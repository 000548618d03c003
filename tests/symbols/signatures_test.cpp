// Signatures are stored in files, so each test spells out the bytes that are summed.
#include "engine/core/symbols/signatures.h"

#include "tests/symbols/symbols_fixture.h"

namespace kx::test {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Crc(const Bytes& bytes) {
    uint32_t crc = ~0u;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc;
}

class Signatures : public SymbolsTest {
protected:
    static constexpr TypeHandle kPoint{TypeCode::Record, 0};
    static constexpr uint16_t kDynamic = TypeHandle::kArray | TypeHandle::kDynamicArray;

    Signatures() {
        types[0].name = "Pt";
        types[0].signature = 0x04030201;
        types[1].kind = TypeDescriptor::Kind::Array;
        types[1].elementType = kPoint;
        types[1].bounds = {{-1, 2}, {0, 256}};
    }

    std::vector<TypeDescriptor> types{2};
    SignatureScope scope{instance, types};
};

TEST_F(Signatures, OfTypes) {
    ASSERT_EQ(~Crc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926);
    const TypeHandle shape = addClass("Shape").type;
    const uint16_t hash = SymbolNameHash("shape");
    const auto hashed = [&](int tag) { return static_cast<uint8_t>(tag ^ hash ^ hash >> 8); };
    const std::pair<TypeHandle, Bytes> cases[] = {
        {TypeCode::String, {1}},
        {TypeCode::Date, {10}},
        {TypeHandle{TypeCode::Variant}.with(TypeHandle::kByValue | TypeHandle::kOptional), {96, 112, 11}},
        {{TypeCode::FixedString, 0x102}, {3, '#', '#', 2, 1}},
        {kPoint, {32, 'P', 'T', 0}},
        {{TypeCode::Adt, 0}, {33, 1, 2, 3, 4}},
        {{TypeCode::UserDialog, 0}, {}},
        {shape, {hashed(34)}},
        {{TypeCode::NewObject, shape.number}, {hashed(35)}},
        {TypeHandle{TypeCode::Long, 1}.with(kDynamic), {17, 5}},
        {kPoint.withNumber(1).with(TypeHandle::kArray), {16, 2, 255, 255, 2, 0, 0, 0, 0, 1, 32, 'P', 'T', 0}},
    };
    for (const auto& [type, bytes] : cases)
        EXPECT_EQ(SignatureOfType(scope, type), Crc(bytes)) << std::hex << type.word;
}

TEST_F(Signatures, OfDeclarations) {
    const Bytes value{7, 0};
    EXPECT_EQ(SignatureOfConst(MOX_TYPE_INTEGER, value), Crc({8, 4, 7, 0}));
    EXPECT_EQ(SignatureOfConst(MOX_TYPE_FIXED_STRING, value), Crc({8, 3, 7, 0}));
    EXPECT_EQ(SignatureOfConst(MOX_TYPE_NO_VALUE, value), Crc({8, 11, 7, 0}));
    EXPECT_EQ(SignatureOfGlobal("h"), Crc({33, 'H', 0, 33, 'H', 0}));

    TypeDescriptor line;
    line.name = "Ln";
    line.members.entries = {{kPoint}, {TypeCode::Double}};
    EXPECT_EQ(SignatureOfUserType(scope, line), Crc({32, 'L', 'N', 0, 2, 0, 32, 1, 2, 3, 4, 7}));

    const TypeHandle parameters[] = {kPoint.with(kDynamic), TypeCode::Single};
    EXPECT_EQ(SignatureOfProc(scope, "f", TypeCode::NoValue, parameters),
              Crc({64, 'F', 0, 2, 0, 2, 17, 32, 1, 2, 3, 4, 6}));
}

}  // namespace
}  // namespace kx::test
