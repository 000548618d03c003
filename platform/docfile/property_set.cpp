/*
 * Converts the bytes of a property stream into sections of typed properties and back. A property
 * holds its value in the stored form, so reading measures how many bytes belong to a value and
 * copies them, and writing appends that copy after its type. Reading goes from the set header
 * through the section table into the property table of each section, with one byte budget shared
 * by all sections. Writing builds tables and bodies side by side, because a table entry needs the
 * offset at which its body will land.
 */
#include "platform/docfile/property_set.h"

#include <algorithm>
#include <cstring>

#include "platform/process/clock.h"

namespace kx::platform {

namespace {

constexpr size_t kLargestSet = 4096;
constexpr size_t kCountSize = sizeof(uint32_t);

// This and the three structs below are copied to and from the stream byte for byte, so the order
// and width of their fields are the file format.
struct SetHeader {
    uint16_t byteOrder;
    uint16_t format;
    uint32_t systemVersion;
    Guid classId;
    uint32_t sectionCount;
};
struct SectionEntry {
    Guid formatId;
    uint32_t offset;  ///< From the start of the set.
};
struct SectionHeader {
    uint32_t size;
    uint32_t propertyCount;
};
struct PropertyEntry {
    uint32_t id;
    uint32_t offset;  ///< From the start of the section.
};
// Padding would shift the fields behind it. The header is 2 + 2 + 4 + 16 + 4 bytes and a section
// entry 16 + 4.
static_assert(sizeof(SetHeader) == 28 && sizeof(SectionEntry) == 20);

template <typename T>
std::string BytesOf(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

template <typename T>
std::optional<T> ReadAt(std::string_view bytes, size_t offset) {
    // The first test keeps the subtraction from wrapping, and no sum is formed that a huge offset
    // could overflow.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    // Offsets come from the stream and need not be aligned for T, so the bytes are copied instead
    // of read through a cast pointer.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool IsVector(PropertyType type) {
    // Setting the vector bit changes nothing when it is already there: 0x101E stays as it is,
    // while 0x001E would become 0x101E.
    return type == VectorOf(type);
}

PropertyType ElementOf(PropertyType type) {
    // Clears the vector bit and the upper 16 bits, so 0x101E gives 0x1E, which is Text.
    return PropertyType{static_cast<uint32_t>(type) & 0xEFFF};
}

bool IsCounted(PropertyType element) {
    using enum PropertyType;
    return element == BasicText || element == Text || element == WideText || (element >= Blob && element <= ClassId);
}

bool IsGivenAsText(PropertyType type) {
    using enum PropertyType;
    // The vector bit takes part in the comparison, so a vector of texts is not included and has to
    // be given in its stored form, as does a WideText.
    return type == BasicText || type == Text || (type >= Stream && type <= StoredObject);
}

std::optional<size_t> FixedSizeOf(PropertyType element) {
    using enum PropertyType;
    switch (element) {
        case Empty: return 0;
        case Int16:
        case Boolean: return 2;
        case Int32:
        case Real32: return 4;
        case Real64:
        case Currency:
        case Date:
        case Int64:
        case FileTime: return 8;
        default: return std::nullopt;
    }
}

/// The length of the stored form that `bytes` starts with.
std::optional<size_t> MeasureStoredForm(PropertyType type, std::string_view bytes) {
    const PropertyType element = ElementOf(type);
    // A single value is treated as one element without a count in front. A vector's count is read
    // here and its elements start behind it.
    const auto count = IsVector(type) ? ReadAt<uint32_t>(bytes, 0) : 1;
    if (!count) return std::nullopt;

    size_t length = IsVector(type) ? kCountSize : 0;
    if (IsCounted(element)) {
        // The count may be any 32-bit number, but each round must find four more readable bytes,
        // so the loop stops at the end of the input. A single Text with 4 units measures 4 + 4 = 8
        // bytes, a WideText with 3 units 4 + 6 = 10.
        for (uint32_t i = 0; i < *count; ++i) {
            const auto units = ReadAt<uint32_t>(bytes, length);
            if (!units) return std::nullopt;
            length += kCountSize + size_t{*units} * (element == PropertyType::WideText ? 2 : 1);
        }
    } else if (const auto size = FixedSizeOf(element)) {
        length += *count * *size;
    } else {
        return std::nullopt;
    }
    // The last element's length has not been compared with the input until here.
    return length <= bytes.size() ? std::optional{length} : std::nullopt;
}

}  // namespace

uint64_t FileTimeNow() {
    constexpr uint64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // The clock's microseconds are moved to the earlier epoch and then turned into tenths of a
    // microsecond. A clock at 0 gives 116'444'736'000'000'000.
    return (CurrentClock().wallMicroseconds() + kSecondsFrom1601To1970 * 1'000'000) * 10;
}

// Bytes behind the measured value are ignored, so a caller may pass everything up to the end of
// the stream.
std::optional<Property> Property::FromStoredForm(uint32_t id, PropertyType type, std::string_view bytes) {
    const auto length = MeasureStoredForm(type, bytes);
    if (!length) return std::nullopt;
    return Property{id, type, std::string{bytes.substr(0, *length)}};
}

std::optional<Property> Property::Make(uint32_t id, PropertyType type, std::string_view value) {
    if (!IsGivenAsText(type)) return FromStoredForm(id, type, value);
    // The count includes the closing NUL: "ab" is stored as the count 3, the two letters and a
    // NUL, 7 bytes in all.
    return Property{id, type, BytesOf(static_cast<uint32_t>(value.size() + 1)).append(value) + '\0'};
}

Property Property::Text(uint32_t id, std::string_view text) {
    // Dereferencing without a test is valid because Make has no failing path for a type that is
    // given as text.
    return *Make(id, PropertyType::Text, text);
}

Property Property::Int32(uint32_t id, int32_t number) {
    return {id, PropertyType::Int32, BytesOf(number)};
}

Property Property::FileTime(uint32_t id, uint64_t time) {
    return {id, PropertyType::FileTime, BytesOf(time)};
}

std::string_view Property::value() const {
    // A counted single value holds at least its count, whichever factory made it, so substr stays
    // in range. For the text "ab" this gives 3 bytes, the NUL included; a vector keeps its count.
    return std::string_view{stored_}.substr(!IsVector(type_) && IsCounted(ElementOf(type_)) ? kCountSize : 0);
}

std::optional<std::string_view> Property::text() const {
    if (type_ != PropertyType::Text) return std::nullopt;
    // Without a NUL, find gives npos and the whole value is taken.
    return value().substr(0, value().find('\0'));
}

std::optional<int32_t> Property::int32() const {
    return type_ == PropertyType::Int32 ? ReadAt<int32_t>(stored_, 0) : std::nullopt;
}

std::optional<uint64_t> Property::fileTime() const {
    return type_ == PropertyType::FileTime ? ReadAt<uint64_t>(stored_, 0) : std::nullopt;
}

const Property* PropertySection::find(uint32_t id) const {
    const auto found =
        std::find_if(properties_.begin(), properties_.end(), [&](const Property& each) { return each.id() == id; });
    return found != properties_.end() ? &*found : nullptr;
}

void PropertySection::set(Property property) {
    if (const Property* existing = find(property.id())) {
        // The const find yields a pointer to const; its index gives access to the same element for
        // writing and keeps its place in the order.
        properties_[existing - properties_.data()] = std::move(property);
    } else {
        properties_.push_back(std::move(property));
    }
}

bool PropertySection::replace(uint32_t id, std::string_view value) {
    const Property* existing = find(id);
    // Make would accept any value for an Empty property and store none of it, so that case is
    // refused first.
    if (!existing || existing->type() == PropertyType::Empty) return false;
    // The new property is complete before set overwrites the old one, so `value` may be a view
    // into the property being replaced.
    auto replacement = Property::Make(id, existing->type(), value);
    if (replacement) set(std::move(*replacement));
    return replacement.has_value();
}

void PropertySection::remove(uint32_t id) {
    // Reading does not reject repeated ids, so more than one property may go, whereas find and set
    // deal with the first alone.
    std::erase_if(properties_, [&](const Property& each) { return each.id() == id; });
}

std::string PropertySection::write() const {
    // Offsets count from the start of the section: with two properties the values begin at 8 + 2 *
    // 8 = 24.
    const size_t valuesStart = sizeof(SectionHeader) + properties_.size() * sizeof(PropertyEntry);
    std::string table, values;
    for (const Property& property : properties_) {
        // The offset must be taken before the value is appended.
        table += BytesOf(PropertyEntry{property.id_, static_cast<uint32_t>(valuesStart + values.size())});
        values += BytesOf(property.type_) + property.stored_;
        // Rounding up to a multiple of 4 makes the next type start on a 4-byte boundary: the text
        // "ab" takes 4 + 7 = 11 bytes and is padded to 12.
        values.resize((values.size() + 3) / 4 * 4);
    }
    const SectionHeader header{static_cast<uint32_t>(valuesStart + values.size()),
                               static_cast<uint32_t>(properties_.size())};
    return BytesOf(header) + table + values;
}

/// `budget` is what is left of the stream's size: without it, entries that all name one large value would multiply it.
bool PropertySection::read(std::string_view bytes, size_t& budget) {
    const auto header = ReadAt<SectionHeader>(bytes, 0);
    if (!header) return false;
    // The property count needs no check of its own, since the first table entry that lies outside
    // the bytes ends the reading.
    for (size_t i = 0; i < header->propertyCount; ++i) {
        const auto entry = ReadAt<PropertyEntry>(bytes, sizeof(SectionHeader) + i * sizeof(PropertyEntry));
        const auto type = entry ? ReadAt<PropertyType>(bytes, entry->offset) : std::nullopt;
        if (!type) return false;
        // ReadAt has shown that the type lies within the bytes, so this substr cannot start past
        // their end.
        auto property = Property::FromStoredForm(entry->id, *type, bytes.substr(entry->offset + sizeof *type));
        // The table entry is charged as well, so even a value of no bytes uses up 8 of the budget.
        if (!property || sizeof *entry + property->stored_.size() > budget) return false;
        budget -= sizeof *entry + property->stored_.size();
        properties_.push_back(std::move(*property));
    }
    return true;
}

std::optional<PropertySet> PropertySet::Read(std::string_view stream) {
    const auto header = ReadAt<SetHeader>(stream, 0);
    if (!header) return std::nullopt;
    PropertySet set{header->classId};
    // These three fields are kept so that write puts back what was read.
    set.byteOrder_ = header->byteOrder;
    set.format_ = header->format;
    set.systemVersion_ = header->systemVersion;

    size_t budget = stream.size();
    for (size_t i = 0; i < header->sectionCount; ++i) {
        const auto entry = ReadAt<SectionEntry>(stream, sizeof(SetHeader) + i * sizeof(SectionEntry));
        // substr throws for a start past the end. An offset equal to the size passes, and the
        // section then fails for lack of a header.
        if (!entry || entry->offset > stream.size()) return std::nullopt;
        if (!set.sections_.emplace_back(entry->formatId).read(stream.substr(entry->offset), budget))
            return std::nullopt;
    }
    return set;
}

std::optional<std::string> PropertySet::write() const {
    if (sections_.empty()) return "";
    const size_t sectionsStart = sizeof(SetHeader) + sections_.size() * sizeof(SectionEntry);
    std::string table, sections;
    for (const PropertySection& section : sections_) {
        table += BytesOf(SectionEntry{section.formatId(), static_cast<uint32_t>(sectionsStart + sections.size())});
        sections += section.write();
    }
    // Offsets were narrowed to 32 bits before the size was known, which does no harm because a set
    // above the limit is dropped here.
    if (sectionsStart + sections.size() > kLargestSet) return std::nullopt;
    const SetHeader header{byteOrder_, format_, systemVersion_, classId_, static_cast<uint32_t>(sections_.size())};
    return BytesOf(header) + table + sections;
}

PropertySection& PropertySet::section(const Guid& formatId) {
    const PropertySection* existing = findSection(formatId);
    return existing ? sections_[existing - sections_.data()] : sections_.emplace_back(formatId);
}

const PropertySection* PropertySet::findSection(const Guid& formatId) const {
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const PropertySection& each) { return each.formatId() == formatId; });
    return found != sections_.end() ? &*found : nullptr;
}

const Property* PropertySet::find(const Guid& formatId, uint32_t id) const {
    const PropertySection* section = findSection(formatId);
    return section ? section->find(id) : nullptr;
}

void PropertySet::removeSection(const Guid& formatId) {
    // Reading accepts repeated format ids too, so this may take out several sections.
    std::erase_if(sections_, [&](const PropertySection& each) { return each.formatId() == formatId; });
}

}  // namespace kx::platform
