// What a compound file holds, as a tree in memory, and the back end that turns the file's bytes into it and back.
//
// The back end hands over no block that it has made: what it reads goes into the caller's tree through the caller's
// builder, and what it writes into the caller's string through the caller's sink. The library has a C++ runtime of its
// own, and in a host without one its blocks come from malloc while the back end's come from the shared runtime's
// operator new; a block made by one and freed by the other would be a mismatched pair.
#pragma once

#include <array>
#include <cstdint>
#include <new>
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

enum class CodecStatus {
    Done,
    Damaged,      ///< The file cannot be read, or the tree cannot be written so that it reads back as it is.
    OutOfMemory,  ///< Nothing can be told of the file or the tree.
};

/// Where a decode puts what it reads. Each call answers false, or null, when it has no memory.
class StorageTreeBuilder {
public:
    virtual bool setClassId(const Guid& id) noexcept = 0;
    /// Room for the bytes of a new stream of the storage being read.
    virtual char* addStream(std::string_view name, size_t size) noexcept = 0;
    /// Reads into a new storage inside the one being read, until `closeStorage`.
    virtual bool openStorage(std::string_view name) noexcept = 0;
    virtual void closeStorage() noexcept = 0;

protected:
    ~StorageTreeBuilder() = default;
};

/// Where an encode puts the file: room for all its bytes, or null when there is no memory.
class ByteSink {
public:
    virtual char* room(size_t size) noexcept = 0;

protected:
    ~ByteSink() = default;
};

/// Builds a tree. It is defined here so that each side builds with its own runtime.
class TreeBuilder final : public StorageTreeBuilder {
public:
    explicit TreeBuilder(StorageTree& root) : open_{&root} { root = {}; }

    bool setClassId(const Guid& id) noexcept override {
        open_.back()->classId = id;
        return true;
    }

    char* addStream(std::string_view name, size_t size) noexcept override {
        try {
            auto& streams = open_.back()->streams;
            streams.push_back({std::string{name}, std::string(size, '\0')});
            return streams.back().bytes.data();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    bool openStorage(std::string_view name) noexcept override {
        try {
            open_.reserve(open_.size() + 1);
            auto& storages = open_.back()->storages;
            storages.push_back({.name = std::string{name}});
            open_.push_back(&storages.back());
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    void closeStorage() noexcept override { open_.pop_back(); }

private:
    std::vector<StorageTree*> open_;  ///< The root, and the storages inside it that are being read.
};

/// Takes the file into a string.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}

    char* room(size_t size) noexcept override {
        try {
            bytes_.assign(size, '\0');
            return bytes_.data();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

private:
    std::string& bytes_;
};

/// Neither call throws. A decode that does not give Done leaves the builder with part of the file, to be thrown away.
class CompoundFileCodec {
public:
    virtual CodecStatus decode(std::string_view bytes, StorageTreeBuilder& tree) const noexcept = 0;
    /// Fills the sink only once the bytes have been read back and found to hold the tree, every name and every byte.
    virtual CodecStatus encode(const StorageTree& tree, ByteSink& bytes) const noexcept = 0;

protected:
    ~CompoundFileCodec() = default;
};

}  // namespace kx::platform

/// The one export of lib/kx/docfile.so.
extern "C" __attribute__((visibility("default"))) const kx::platform::CompoundFileCodec* KxCompoundFileCodec();
