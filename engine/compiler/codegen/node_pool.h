// Owner of everything a `ParserValue` points to. Nothing is freed singly: the pool is emptied between procedures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/values/script_string.h"

namespace kx::compiler {

class NodePool {
public:
    template <typename Node>
    Node* make(const Node& initial = {}) {
        static_assert(std::is_trivially_destructible_v<Node>);
        static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return new (allocate(sizeof(Node), alignof(Node))) Node(initial);
    }

    template <typename Node>
    std::span<Node> makeArray(size_t count, const Node& initial = {}) {
        static_assert(std::is_trivially_destructible_v<Node>);
        static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        auto* nodes = static_cast<Node*>(allocate(count * sizeof(Node), alignof(Node)));
        std::uninitialized_fill_n(nodes, count, initial);
        return {nodes, count};
    }

    /// A copy of `text` with a NUL behind it.
    std::string_view copy(std::string_view text);
    std::span<const uint8_t> copy(std::span<const uint8_t> bytes);

    /// A script string with a copy of `text`.
    char* makeString(std::string_view text);

    /// Ends the life of every node, name and constant string made so far.
    void clear();

private:
    /// Enough for most procedures, which then cost no allocation at all.
    static constexpr size_t kBlockSize = 64 * 1024;

    /// A compile makes nodes by the hundred thousand, so the common case is a bump of `free_`.
    void* allocate(size_t size, size_t alignment) {
        const size_t padding = -reinterpret_cast<uintptr_t>(free_) & (alignment - 1);
        if (padding + size > static_cast<size_t>(end_ - free_)) return allocateInNewBlock(size, alignment);
        std::byte* start = free_ + padding;
        free_ = start + size;
        return start;
    }
    void* allocateInNewBlock(size_t size, size_t alignment);

    std::unique_ptr<std::byte[]> firstBlock_ = std::make_unique_for_overwrite<std::byte[]>(kBlockSize);
    std::vector<std::unique_ptr<std::byte[]>> laterBlocks_;
    std::byte* free_ = firstBlock_.get();
    std::byte* end_ = free_ + kBlockSize;
    std::vector<OwnedScriptString> strings_;
};

}  // namespace kx::compiler
