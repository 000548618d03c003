/*
 * Writes compound files and property sets, reads them back, and damages their bytes at known
 * offsets to see that reading fails. Most storage tests go through Storage: create, write and
 * commit make a file, whose bytes are then altered and opened again under another name. One test
 * calls the codec directly with a StorageTree, to reach its limit on entries. The property set
 * tests need no file, since write() gives the bytes that Read() takes. Plain names such as "file"
 * lie in the scratch folder, so that object must outlive the storages' work.
 */
#include <glib.h>
#include <gmock/gmock.h>

#include "platform/docfile/gsf/directory_check.h"
#include "platform/docfile/property_set.h"
#include "platform/docfile/storage.h"
#include "platform/memory/unaligned.h"
#include "platform/process/installation.h"
#include "tests/support/scratch_folder.h"

namespace kx::platform {
namespace {

using namespace std::literals;

// Identifies the section; a property is found again only under the same value.
constexpr Guid kFormat = {1, 2, 3};

TEST(Storage, OnlyOneMayUpdateAFileEvenAcrossACommit) {
    const test::ScratchFolder folder;
    Storage first, second;
    ASSERT_EQ(first.create("file"), StorageError::None);
    // Compound files keep streams under 4096 bytes in shared small sectors and larger ones in
    // sectors of their own, so the two sizes cover both layouts.
    first.write("Small", "abc");
    first.write("Large", std::string(70000, 'x'));
    ASSERT_EQ(first.commit(), StorageError::None);

    // The commit has written the file but does not end the first storage's hold on it. Others may
    // read meanwhile, but neither update nor create it anew.
    EXPECT_EQ(second.open("file", Storage::Access::Update), StorageError::InUse);
    EXPECT_EQ(second.create("file"), StorageError::InUse);
    ASSERT_EQ(second.open("file", Storage::Access::Read), StorageError::None);
    // Stream names are found whatever their case: "SMALL" gives what was written as "Small".
    EXPECT_EQ(*second.stream("SMALL"), "abc");
    EXPECT_EQ(second.stream("large")->size(), 70000u);
    EXPECT_EQ(second.commit(), StorageError::AccessDenied);

    // Assigning an empty storage gives up the hold; until then the open below would return InUse.
    first = {};
    EXPECT_EQ(second.open("file", Storage::Access::Update), StorageError::None);
}

TEST(Storage, ADamagedFileIsNeverTakenForPlainText) {
    const test::ScratchFolder folder;
    Storage storage;
    storage.create("file");
    storage.write("Stream", std::string(9000, 'x'));
    ASSERT_EQ(storage.commit(), StorageError::None);
    const std::string whole = folder.read("file");
    // Starts at 8 because the signature has 8 bytes, so every piece can still be known for a
    // compound file. The step of 509 is just short of a sector, so the cuts fall at changing
    // places within one: 8, 517, 1026 and 1535 are 8, 5, 2 and 511 bytes into their sectors.
    for (size_t length = 8; length < whole.size() - 512; length += 509) {
        folder.write("cut", whole.substr(0, length));
        EXPECT_EQ(storage.open("cut", Storage::Access::Read), StorageError::Unreadable) << length;
    }
}

// An entry whose name cannot be had is damage, and never a stream of another name: one named "" would stand for a
// script's text that no one can find again.
TEST(Storage, AFileWithAnEntryThatHasNoNameIsRefused) {
    const test::ScratchFolder folder;
    Storage storage;
    storage.create("file");
    storage.write("Source", "text");
    ASSERT_EQ(storage.commit(), StorageError::None);
    const std::string whole = folder.read("file");
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512. If the directory
    // were in sector 1, it would start at 1024 and the entry after the root at 1152.
    constexpr size_t kSector = 512, kEntry = 128, kNameLength = 64, kDirectorySector = 48;
    // The root comes first, then the stream.
    const size_t stream = (Load<uint32_t>(&whole[kDirectorySector]) + 1) * kSector + kEntry;
    // Makes sure that the offset is that of the entry for "Source"; otherwise the damage below
    // would hit something else and prove nothing about names.
    ASSERT_EQ(whole.substr(stream, 4), "S\0o\0"s);

    // The s suffix keeps the zeros inside the literals. The last name is split because "A" is a
    // hex digit and would be read as part of \xD8.
    struct Case {
        const char* what;
        std::string name;  ///< UTF-16, with its terminating zero.
    } const cases[] = {{"empty", "\0\0"s},
                       {"a lone high surrogate", "\x00\xD8\0\0"s},
                       {"a lone low surrogate", "A\0\x00\xDC\0\0"s},
                       {"a high surrogate before a letter",
                        "\x00\xD8"
                        "A\0\0\0"s}};
    for (const Case& unnamed : cases) {
        std::string damaged = whole;
        damaged.replace(stream, unnamed.name.size(), unnamed.name);
        // The length is in bytes and counts the terminating zero, so the empty name has 2. It must
        // change with the name, or the entry would be refused for its length alone.
        Store<uint16_t>(&damaged[stream + kNameLength], static_cast<uint16_t>(unnamed.name.size()));
        folder.write("damaged", damaged);
        EXPECT_EQ(storage.open("damaged", Storage::Access::Read), StorageError::Unreadable) << unnamed.what;
    }
}

// Global because the handler is a plain function that is given no other place to count in.
int hostMessages = 0;

void CountHostMessage(const char*, GLogLevelFlags, const char*, void*) {
    ++hostMessages;
}

// libgsf warns of some damage and reads on; the codec takes the warning for damage and writes nothing. GLib's
// messages outside the codec's calls are the host's, and reach its own handler as before.
TEST(CompoundFileCodec, SilencesGlibOnlyWhileItRuns) {
    const test::ScratchFolder folder;
    Storage storage;
    storage.create("file");
    storage.write("Small", "abc");
    ASSERT_EQ(storage.commit(), StorageError::None);
    std::string damaged = folder.read("file");
    constexpr size_t kFirstSmallAllocationSector = 60;
    // This header field says where the allocation table of the small sectors starts. "Small", with
    // 3 bytes, is stored in such sectors, so its chain can no longer be followed.
    damaged[kFirstSmallAllocationSector] = '\0';
    folder.write("damaged", damaged);

    const GLogFunc before = g_log_set_default_handler(CountHostMessage, nullptr);
    EXPECT_EQ(storage.open("damaged", Storage::Access::Read), StorageError::Unreadable);
    EXPECT_EQ(hostMessages, 0);
    g_log(nullptr, G_LOG_LEVEL_MESSAGE, "the host's own");
    // Uses the library's own domain, so a filter on "libgsf" left behind by the codec would
    // swallow it and the count would stay at 1.
    g_log("libgsf", G_LOG_LEVEL_MESSAGE, "the host's own");
    EXPECT_EQ(hostMessages, 2);
    ASSERT_EQ(storage.open("file", Storage::Access::Read), StorageError::None);
    EXPECT_EQ(*storage.stream("Small"), "abc");
    // Puts back the handler that was there, so later tests do not go on counting.
    g_log_set_default_handler(before, nullptr);
}

TEST(CompoundFileCodec, LimitsTheNumberOfStreamsAndNotTheirSize) {
    const auto entry = reinterpret_cast<decltype(&KxCompoundFileCodec)>(LoadBackEnd("docfile", "KxCompoundFileCodec"));
    ASSERT_TRUE(entry);
    // So large that the header cannot list all the sectors of the allocation table.
    StorageTree tree{.streams = {{"Large", std::string(16 << 20, 'x')}}};
    // One entry is left for the root. The names are the running size, "1", "2" and so on, so no
    // two are alike.
    while (tree.streams.size() < kMostDirectoryEntries - 1)
        tree.streams.push_back({std::to_string(tree.streams.size())});
    std::string bytes;
    StringSink sink{bytes};
    ASSERT_EQ(entry()->encode(tree, sink), CodecStatus::Done);
    StorageTree read;
    TreeBuilder builder{read};
    ASSERT_EQ(entry()->decode(bytes, builder), CodecStatus::Done);
    EXPECT_EQ(read.streams.size(), tree.streams.size());

    tree.streams.push_back({"One too many"});
    // With the root this is one entry above the limit, and the tree is refused before any question
    // of size.
    EXPECT_EQ(entry()->encode(tree, sink), CodecStatus::Damaged);
}

TEST(PropertySet, Layout) {
    PropertySet set;
    EXPECT_EQ(set.write(), "");
    set.section(kFormat).set(Property::Text(9, "1"));
    const std::string bytes = *set.write();
    EXPECT_EQ(bytes.substr(0, 8), "\xFE\xFF\0\0\x03\x0A\0\0"s);
    // The section starts at 48 (0x30). Its 28 bytes (0x1C) are size and count (8), identifier 9
    // with offset 16 (8), and the value (12): type, length 2 with the final zero, and "1" padded
    // to four bytes.
    EXPECT_EQ(bytes.substr(44),
              "\x30\0\0\0"
              "\x1C\0\0\0\1\0\0\0"
              "\x09\0\0\0\x10\0\0\0"
              "\x1E\0\0\0\2\0\0\0"
              "1\0\0\0"s);

    set.section(kFormat).set(Property::Text(9, std::string(4096, 'x')));
    // No value means failure, whereas the empty set above gives a value that is an empty string.
    EXPECT_FALSE(set.write());
}

TEST(PropertySet, ValuesSurviveAndKeepTheirTypes) {
    PropertySet set;
    PropertySection& section = set.section(kFormat);
    // The count of 2 calls for two 16-bit items, so "abcd" is kept and the rest dropped. A
    // vector's value includes its count; the wide text below gives back its characters alone.
    section.set(*Property::Make(1, VectorOf(PropertyType::Int16), "\2\0\0\0abcdIGNORED"sv));
    section.set(*Property::Make(2, PropertyType::WideText, "\2\0\0\0a\0b\0"sv));
    section.set(Property::Int32(3, -5));
    section.set(Property::Text(4, "old"));
    EXPECT_TRUE(section.replace(4, "newer"));
    // Replacing needs a property that is already there; set is the call that adds one.
    EXPECT_FALSE(section.replace(5, "missing"));
    EXPECT_FALSE(Property::Make(6, PropertyType{13}, "abcd"));

    const auto read = PropertySet::Read(*set.write());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->find(kFormat, 1)->value(), "\2\0\0\0abcd"sv);
    EXPECT_EQ(read->find(kFormat, 2)->value(), "a\0b\0"sv);
    EXPECT_EQ(read->find(kFormat, 3)->int32(), -5);
    // A value is not converted: asked for as text, a number gives nothing.
    EXPECT_EQ(read->find(kFormat, 3)->text(), std::nullopt);
    EXPECT_EQ(read->find(kFormat, 4)->text(), "newer");
}

TEST(PropertySet, CountsAndOffsetsBeyondTheStreamFailTheRead) {
    PropertySet set;
    set.section(kFormat).set(Property::Text(9, "1"));
    // The section count, the section's offset, the property count, the property's offset, its type and its length.
    for (const size_t field : {24, 44, 52, 60, 64, 68}) {
        // Each round writes the set afresh, so just one field is wrong at a time. The value is
        // 0xFFFFFFF0: added to the section's offset of 48 in 32 bits it would wrap round to 32,
        // which lies inside the stream, so bounds must be checked without such a sum.
        EXPECT_FALSE(PropertySet::Read(set.write()->replace(field, 4, "\xF0\xFF\xFF\xFF"))) << field;
    }
}

}  // namespace
}  // namespace kx::platform
