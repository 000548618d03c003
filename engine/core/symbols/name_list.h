// An indexed list of names, such as those of a routine's parameters, kept end to end with a NUL behind each.
// Names compare ignoring case, and the whole list stays within the 16-bit sizes of the file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

enum class NameListStatus : int16_t {
    Ok = 0,
    TooLarge = -106,
    AlreadyPresent = -120,
    EmptyName = -131,
};

class NameList {
public:
    /// What add() does with a name that the list already has.
    enum class Duplicates : uint8_t {
        Reuse = 0,            ///< Gives the existing index.
        Append = 1,           ///< Adds it again.
        ReuseAndReport = 2,   ///< Gives the existing index and AlreadyPresent.
        AppendAndReport = 3,  ///< Adds it again and gives AlreadyPresent.
    };

    struct Added {
        NameListStatus status;
        uint16_t index;
    };

    static constexpr size_t kMaxSize = 65512;

    NameList() = default;
    explicit NameList(Duplicates duplicates) : duplicates_(duplicates) {}

    /// A failure leaves the list as it was.
    Added add(std::string_view name);
    /// The index of the first such name.
    std::optional<uint16_t> find(std::string_view name) const;
    /// Name `index`, with a NUL behind it; empty past the end. Valid until the next add().
    std::string_view at(size_t index) const;

    size_t count() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }

private:
    std::string data_;
    std::vector<uint16_t> starts_;
    Duplicates duplicates_ = Duplicates::Append;
};

}  // namespace kx
