// The bytes of a module file. The expected ones are spelled out here, so that the encoder and the decoder cannot
// drift away from the format together.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "engine/compiler/output/constant_space.h"
#include "engine/compiler/output/module_encoder.h"
#include "engine/core/modules/module_checksum.h"
#include "engine/core/modules/module_decoder.h"
#include "tests/modules/sample_module.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

std::string Words(std::initializer_list<int> words) {
    std::string bytes;
    for (int word : words) bytes += {static_cast<char>(word), static_cast<char>(word >> 8)};
    return bytes;
}

std::string Zeros(size_t count) {
    return std::string(count, '\0');
}

/// The file with its checksum: the CRC-32C of every byte, with bytes 1 to 7 taken as zero, after the mark "CRC".
/// Worked out bit by bit, apart from the engine's tables and the processor's instruction.
std::string WithChecksum(std::string file) {
    file.replace(1, 7, Zeros(7));
    uint32_t crc = 0xFFFFFFFF;
    for (const char byte : file) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? 0x82F63B78 : 0);
    }
    crc = ~crc;
    return file.replace(1, 7, "CRC" + Words({static_cast<int>(crc & 0xFFFF), static_cast<int>(crc >> 16)}));
}

Error Decode(const std::string& file, ModuleContents& contents) {
    return DecodeModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, contents);
}

/// As the loader reads a file: a piece at a time, up to the end that its header gives.
Error Read(const std::string& file, ModuleContents& contents) {
    size_t position = 0;
    return ReadModule(
        [&](uint8_t* destination, size_t count) {
            const size_t length = file.copy(reinterpret_cast<char*>(destination), count, position);
            position += length;
            return length;
        },
        contents);
}

TEST(ModuleFile, OfAnEmptyModuleIsAHeaderAndThreeDirectories) {
    const std::string header = Words({1, 0, 0, 0, 76, 0, 88, 0, 0, 0, 0, 0, 0xFEED, 0x0413, 76}) + Zeros(22) +
                               Words({8, 68, 12, 4, 0, 0, 0, 0});
    EXPECT_EQ(ModuleAssembler{}.file(), WithChecksum(header + Zeros(8 + 12 + 4)));
}

TEST(ModuleFile, HasEveryTableInItsPlace) {
    ModuleContents module = SampleModule();
    module.constants = {1, 2, 3, 4};
    module.procedures[sample::kMain].code = {0xAA, 0xAB, 0xAC};
    module.procedures[sample::kTwice].code = {0xBA, 0xBB};
    module.procedures[sample::kTwice].signature = 0x0A0B0C0D;
    module.callTargets = {{0x00050006, 7, 1, 9, 2, 0x18, {TypeCode::ClassObject, 7}}};
    module.fileClassNumber = 7;
    module.compareText = true;

    const std::string parts[] = {
        // The header.
        Words({1, 0, 0, 0, 297, 0, 593, 0, 617, 0, 633, 0, 0xFEED, 0x0413, 292, 68, 4, 26, 2}),
        Words({72, 164, 152, 176, 184, 192, 220, 52, 240, 296, 24, 16, 55, 7, 1}),
        // 68: constants; 72: procedures; Main's locals.
        "\1\2\3\4"s,
        Words({2, 0, 292, 0, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 5, 9, 3, 0, 0}),
        Words({295, 0, 0x0C0D, 0x0A0B, 0, 0, 0, 0, 0, 1, 3, 2, 0, 1}),
        Words({1, 0x16, 4, 0, 0, 0x16}) + "text\0\0\0\0"s,
        // 152: external declarations; three name blocks; 192: call targets; 220: imports.
        Words({1, 0, 0x0304, 0x0102, 0, 0}),
        "Main\0Twice\0\0helper\0\0Assist\0\0"s,
        Words({1, 0, 6, 5, 7, 1, 9, 0, 2, 0, 0x18, 0, 0x2008, 7}),
        Words({2, 0, 0, 0, 0, 0, 0, 0, 1, 17}),
        // 240: load data.
        Words({8, 16, 24, 44}) + "lib.so\0\0named\0\0\0"s,
        Words({1, 0, 0x80, 0, 0, 0, 0x7788, 0x5566, 2, 0}) + "shared\0\0"s,
        // 292: code; 297: shared data, with its variables first.
        "\xAA\xAB\xAC\xBA\xBB"s,
        Words({12, 48, 0, 0, 252, 76}),
        Words({4, 0xD3, 0x81, 0, 0, 0, 0x2008, 7, 4, 0xC1, 4, 0, 0, 0x12, 0x6000, 1, 8, 0x13}),
        "total\0widget\0title\0items\0\0\0\0"s,
        // The type table and its three descriptors.
        Words({3, 0, 140, 0, 196, 0, 216, 0}) + Zeros(48),
        Words({0, 54, 0, 0, 0x3344, 0x1122, 10, 2, 0, 0, 0x80, 0, 0, 0, 4, 0, 2, 0x12}) + "count\0label\0Item\0\0\0\0"s,
        Words({1, 20, 0x2000, 0, 2, 10, -1, 1, 0, 4}),
        Words({2, 36, 0, 0, 9, 0, 5, 0, 0, 1, 1, 1, 0, 0}) + "Handle\0\0"s,
        // The prototypes.
        Words({264, 0, 272, 0, 0, 0, 1, 0, 5, 0, 3, 0, 0x83, 0, 0x80, 0, 0x2008, 7}) + "p1\0p2\0\0\0"s,
        // 593: debug data; 617: classes; 633: external references.
        Words({0, 4}) + "ByName\0ByOrdinal\0\0\0\0"s,
        Words({7}) + "Widget\0"s + Words({7, 3, 0}) + Zeros(1),
        Words({2}) + "Ping\0"s + Words({0, 44, 0, 0, 0, 0, -1, 5, 0, 1, 0, 1, 0, 1, 0, 2, 0, -1, 0, 0, 0, 0, 0x180, 0}),
    };
    std::string expected;
    for (const std::string& part : parts) expected += part;
    EXPECT_EQ(ModuleAssembler::Encoded(module), WithChecksum(expected));
}

TEST(ModuleFile, DecodesToWhatWasEncoded) {
    const std::string file = ModuleAssembler::Encoded(SampleModule());
    ModuleContents decoded;
    ASSERT_EQ(Decode(file, decoded), Error::None);
    EXPECT_EQ(ModuleAssembler::Encoded(decoded), file);
    EXPECT_EQ(decoded.types[sample::kRecord].members.flags, storage_flag::kText);
}

TEST(ModuleFile, KeepsItsOptionsInTheLastWordOfItsHeader) {
    // A module written before the encoding was kept has its bit clear, and takes text from outside as it comes.
    using platform::ScriptEncoding;
    const std::tuple<bool, ScriptEncoding, int> cases[] = {{false, ScriptEncoding::Utf8, 0},
                                                           {true, ScriptEncoding::Utf8, 1},
                                                           {false, ScriptEncoding::Windows1252, 2},
                                                           {true, ScriptEncoding::Windows1252, 3}};
    for (const auto& [compareText, encoding, word] : cases) {
        ModuleContents module = SampleModule();
        module.compareText = compareText;
        module.encoding = encoding;
        const std::string file = ModuleAssembler::Encoded(module);
        EXPECT_EQ(file.substr(66, 2), Words({word})) << word;
        ModuleContents decoded;
        ASSERT_EQ(Decode(file, decoded), Error::None);
        EXPECT_EQ(decoded.compareText, compareText) << word;
        EXPECT_EQ(decoded.encoding, encoding) << word;
    }
}

TEST(ModuleFile, IsReadAsItIsDecodedHoweverItIsDamaged) {
    // Reading puts the code straight into the procedures where the file is laid out as the encoder lays it out, and
    // must not find anything else than decoding the whole file does.
    const std::string whole = ModuleAssembler::Encoded(SampleModule()) + "more";
    std::vector<std::string> files;
    for (size_t length = 0; length <= whole.size(); ++length) files.push_back(whole.substr(0, length));
    for (size_t offset = 0; offset < whole.size(); ++offset) {
        for (int flipped : {0x01, 0x10, 0x80}) {
            std::string file = whole;
            file[offset] = static_cast<char>(whole[offset] ^ flipped);
            files.push_back(ModuleAssembler::Resealed(std::move(file)));
        }
    }
    int decoded = 0;
    for (const std::string& file : files) {
        size_t size = file.size();
        MeasureModule({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, size);
        ModuleContents fromReading, fromDecoding;
        const Error status = Read(file, fromReading);
        ASSERT_EQ(status, Decode(file.substr(0, size), fromDecoding)) << testing::PrintToString(file);
        if (Failed(status)) continue;
        ASSERT_EQ(ModuleAssembler::Encoded(fromReading), ModuleAssembler::Encoded(fromDecoding));
        ++decoded;
    }
    EXPECT_GT(decoded, 100);
}

/// Checked as a script file stores it, with every byte complemented.
Error CheckComplemented(std::string file) {
    for (char& byte : file) byte = static_cast<char>(~byte);
    return CheckModuleFile({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, 0xFF);
}

TEST(ModuleFile, IsRefusedForAnyChangeSinceItWasWritten) {
    const std::string whole = ModuleAssembler::Encoded(SampleModule());
    EXPECT_EQ(CheckComplemented(whole), Error::None);
    for (size_t offset = 0; offset < whole.size(); ++offset) {
        for (int flipped : {0x01, 0x80, 0xFF}) {
            std::string file = whole;
            file[offset] = static_cast<char>(whole[offset] ^ flipped);
            ModuleContents fromReading, fromDecoding;
            const Error status = Read(file, fromReading);
            EXPECT_EQ(status, Decode(file, fromDecoding)) << offset;
            EXPECT_EQ(status, CheckComplemented(file)) << offset;
            // A changed size in the header may make the file look short, or too large, before its sum is taken.
            if (offset < 68) {
                EXPECT_THAT(status, testing::AnyOf(Error::BadModule, Error::FileSystem, Error::ModuleBaseTooLarge));
            } else {
                EXPECT_EQ(status, Error::BadModule) << offset;
            }
        }
    }
}

TEST(ModuleFile, IsRefusedWithoutItsMarkAndChecksum) {
    // There are no files without a checksum to be kind to: bytes 1 to 7 all zero are refused like any other damage.
    ModuleContents module = SampleModule();
    module.constants = {1, 2, 3, 4};
    const std::string sealed = ModuleAssembler::Encoded(module);
    const std::string unsealed = std::string{sealed}.replace(1, 7, Zeros(7));
    const struct {
        std::string file;
        Error status;
    } cases[] = {
        {sealed, Error::None},
        {unsealed, Error::BadModule},
        {std::string{unsealed}.replace(68, 1, "\5"), Error::BadModule},
        {std::string{sealed}.replace(1, 1, "c"), Error::BadModule},     // the mark
        {std::string{sealed}.replace(7, 1, "\xA5"), Error::BadModule},  // the sum
        {std::string{sealed}.replace(1, 3, Zeros(3)), Error::BadModule},
        {std::string{sealed}.replace(4, 4, Zeros(4)), Error::BadModule},
    };
    for (const auto& [file, status] : cases) {
        ModuleContents fromReading, fromDecoding;
        EXPECT_EQ(Read(file, fromReading), status);
        EXPECT_EQ(CheckComplemented(file), status);
        ASSERT_EQ(Decode(file, fromDecoding), status);
        if (Failed(status)) continue;
        EXPECT_EQ(fromReading.constants.at(0), 1);
        EXPECT_EQ(ModuleAssembler::Encoded(fromReading), ModuleAssembler::Encoded(fromDecoding));
    }
}

TEST(ModuleFile, HasTheSameChecksumWithAndWithoutTheProcessorsInstruction) {
    std::mt19937 random{7};
    std::string bytes(600, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Pieces of every length up to two words and past them, at every alignment: a word at a time, then bytes.
    for (size_t start = 68; start < 84; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            const std::span<const uint8_t> pieces[] = {{data, start}, {data + start, length}, {data + 100, 500}};
            uint32_t crc = module_file::Crc32cBySoftware(0xFFFFFFFF, {data, 1});
            crc = module_file::Crc32cBySoftware(crc, std::vector<uint8_t>(7));
            for (const auto piece : {pieces[0].subspan(8), pieces[1], pieces[2]}) {
                crc = module_file::Crc32cBySoftware(crc, piece);
            }
            ASSERT_EQ(module_file::ModuleChecksum(pieces), ~crc) << start << " " << length;
        }
    }
    const std::string check = "123456789";
    EXPECT_EQ(~module_file::Crc32cBySoftware(0xFFFFFFFF, {reinterpret_cast<const uint8_t*>(check.data()), 9}),
              0xE3069283);
}

TEST(ModuleFile, EndsAtAReadThatFallsShortThoughMoreWouldFollow) {
    // A file system that fails once and then goes on must not have the module put together across the gap.
    const std::string whole = ModuleAssembler::Encoded(SampleModule());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        size_t position = 0;
        bool hasFallenShort = false;
        ModuleContents fromReading, fromDecoding;
        const Error status = ReadModule(
            [&](uint8_t* destination, size_t count) {
                if (!hasFallenShort && position + count > cut) {
                    hasFallenShort = true;
                    count = cut - position;
                }
                const size_t length = whole.copy(reinterpret_cast<char*>(destination), count, position);
                position += length;
                return length;
            },
            fromReading);
        ASSERT_TRUE(Failed(status)) << cut;
        EXPECT_EQ(status, Decode(whole.substr(0, cut), fromDecoding)) << cut;
    }
}

TEST(ModuleFile, MayHaveABasePartOf0xFF53BytesAndNoMore) {
    // The encoder's sizes are multiples of four, so the last odd bytes are added by hand.
    ModuleContents module;
    module.constants.resize(0xFF50 - 68 - 8);
    const std::string largest = ModuleAssembler::Encoded(module);
    for (const auto& [baseSize, result] : {std::pair{0xFF53, Error::None}, {0xFF54, Error::ModuleBaseTooLarge}}) {
        std::string file = largest;
        file.insert(0xFF50, Zeros(static_cast<size_t>(baseSize - 0xFF50)));
        file.replace(8, 8, Words({baseSize, 0, baseSize + 12, 0})).replace(28, 2, Words({baseSize}));
        ModuleContents decoded;
        EXPECT_EQ(Decode(ModuleAssembler::Resealed(file), decoded), result);
    }
}

TEST(ModuleFile, IsRefusedWhenARegionOutgrowsItsSizeWord) {
    const std::string big(0x10000, 'x');
    const std::pair<ModuleContents, Error> cases[] = {
        {{.libraries = {big}}, Error::TooMuchLoadData},
        {{.constants = std::vector<uint8_t>(0xFF54 - 68 - 8)}, Error::ModuleBaseTooLarge},
        {{.types = {{.name = big}}}, Error::TooMuchSharedData},
        {{.imports = {{.declaredName = big}}}, Error::TooMuchDebugData},
        {{.classReferences = {{big, 1, 0}}}, Error::ReferenceListTooLarge},
        {{.externalReferences = {{.name = big}}}, Error::ReferenceListTooLarge},
    };
    for (const auto& [module, error] : cases) {
        compiler::EncodedModule file;
        EXPECT_EQ(compiler::EncodeModule(module, file), error);
    }
}

TEST(ConstantSpace, FindsTheFirstOccurrenceAtAnyAlignmentUntilItIsFull) {
    // A small alphabet makes values turn up inside and across earlier ones.
    std::mt19937 random{1};
    compiler::ConstantSpace space;
    std::vector<uint8_t> model;
    int shared = 0;
    for (int refused = 0; refused < 20;) {
        std::vector<uint8_t> value(1 + random() % 24);
        for (uint8_t& byte : value) byte = static_cast<uint8_t>(random() % 3);

        const auto found = std::search(model.begin(), model.end(), value.begin(), value.end());
        std::optional<uint16_t> expected = static_cast<uint16_t>(found - model.begin());
        const size_t grown = model.size() + (value.size() + 3) / 4 * 4;
        if (found != model.end()) {
            ++shared;
        } else if (grown > 25480) {
            expected.reset();
            ++refused;
        } else {
            model.insert(model.end(), value.begin(), value.end());
            model.resize(grown);
        }
        ASSERT_EQ(space.intern(value), expected);
    }
    EXPECT_EQ(space.bytes(), model);
    EXPECT_GT(shared, 100);
}

}  // namespace
}  // namespace kx::test
