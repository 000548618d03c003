// What a compound file holds, as a tree in memory, and the back end that turns the file's bytes into it and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

/// A class id or format id, in the byte order it has in a file.
using Guid = std::array<uint8_t, 16>;

struct StorageTree {
    struct Stream {
        std::string name;  ///< UTF-8.
        std::string bytes;
    };

    std::string name;  ///< Empty for the root.
    Guid classId{};
    std::vector<Stream> streams;
    std::vector<StorageTree> storages;
};

class CompoundFileCodec {
public:
    /// Nothing when any part of the file is damaged.
    virtual std::optional<StorageTree> decode(std::string_view bytes) const = 0;
    virtual std::optional<std::string> encode(const StorageTree& tree) const = 0;

protected:
    ~CompoundFileCodec() = default;
};

}  // namespace kx::platform

/// The one export of lib/kx/docfile.so.
extern "C" __attribute__((visibility("default"))) const kx::platform::CompoundFileCodec* KxCompoundFileCodec();
