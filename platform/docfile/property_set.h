// A property set, the form in which a compound file keeps its summary information: sections, named by format id, of
// typed properties, named by number. Both keep the order in which they were added. Nothing read is trusted.
#pragma once

#include "platform/docfile/codec.h"

namespace kx::platform {

enum class PropertyType : uint32_t {
    Empty = 0,
    Int16 = 2,
    Int32 = 3,
    Real32 = 4,
    Real64 = 5,
    Currency = 6,
    Date = 7,
    BasicText = 8,
    Boolean = 11,
    Int64 = 20,
    Text = 30,
    WideText = 31,
    FileTime = 64,
    Blob = 65,
    Stream = 66,
    Storage = 67,
    StreamedObject = 68,
    StoredObject = 69,
    BlobObject = 70,
    ClipboardData = 71,
    ClassId = 72,
};

/// A count of elements of `element`, followed by them.
constexpr PropertyType VectorOf(PropertyType element) {
    return PropertyType{static_cast<uint32_t>(element) | 0x1000};
}

/// The time of day in the units of `PropertyType::FileTime`: 100 ns since 1601.
uint64_t FileTimeNow();

class Property {
public:
    /// `value` is the bare text for a text or a stream's or storage's name, and otherwise starts with the stored form.
    /// Nothing when the type is not supported or the value is too short for it.
    static std::optional<Property> Make(uint32_t id, PropertyType type, std::string_view value);
    static Property Text(uint32_t id, std::string_view text);
    static Property Int32(uint32_t id, int32_t number);
    static Property FileTime(uint32_t id, uint64_t time);

    uint32_t id() const { return id_; }
    PropertyType type() const { return type_; }

    /// The stored form, without the count in front of a single counted value.
    std::string_view value() const;

    /// The value, if it has that type. A text ends at its first NUL or with its bytes.
    std::optional<std::string_view> text() const;
    std::optional<int32_t> int32() const;
    std::optional<uint64_t> fileTime() const;

private:
    friend class PropertySection;

    Property(uint32_t id, PropertyType type, std::string stored) : id_(id), type_(type), stored_(std::move(stored)) {}
    static std::optional<Property> FromStoredForm(uint32_t id, PropertyType type, std::string_view bytes);

    uint32_t id_;
    PropertyType type_;
    std::string stored_;
};

class PropertySection {
public:
    explicit PropertySection(const Guid& formatId) : formatId_(formatId) {}

    const Guid& formatId() const { return formatId_; }
    const std::vector<Property>& properties() const { return properties_; }
    const Property* find(uint32_t id) const;

    /// Takes the place of the property of the same id, or comes last.
    void set(Property property);

    /// Gives an existing property a new value of the type it has; false when it is missing or empty.
    bool replace(uint32_t id, std::string_view value);
    void remove(uint32_t id);
    void clear() { properties_.clear(); }

private:
    friend class PropertySet;

    std::string write() const;
    bool read(std::string_view bytes, size_t& budget);

    Guid formatId_;
    std::vector<Property> properties_;
};

class PropertySet {
public:
    explicit PropertySet(const Guid& classId = {}) : classId_(classId) {}

    /// Nothing when the stream is damaged or holds a type that is not supported.
    static std::optional<PropertySet> Read(std::string_view stream);

    /// The stream's bytes: none for a set without sections, and nothing when they would be more than 4,096.
    std::optional<std::string> write() const;

    const Guid& classId() const { return classId_; }

    /// The section of that format id, added if it is missing. Adding one moves the others.
    PropertySection& section(const Guid& formatId);
    const PropertySection* findSection(const Guid& formatId) const;
    const Property* find(const Guid& formatId, uint32_t id) const;
    void removeSection(const Guid& formatId);
    void clear() { sections_.clear(); }

private:
    uint16_t byteOrder_ = 0xFFFE;
    uint16_t format_ = 0;
    uint32_t systemVersion_ = 0x0A03;
    Guid classId_;
    std::vector<PropertySection> sections_;
};

}  // namespace kx::platform
