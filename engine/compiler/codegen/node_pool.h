// Owner of everything a `ParserValue` points to. Nothing is freed singly: the pool is emptied between procedures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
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
        return &makeArray<Node>(1, initial).front();
    }

    template <typename Node>
    std::span<Node> makeArray(size_t count, const Node& initial = {}) {
        static_assert(std::is_trivially_destructible_v<Node>);
        auto* nodes = static_cast<Node*>(memory_.allocate(count * sizeof(Node), alignof(Node)));
        for (size_t i = 0; i < count; ++i) new (nodes + i) Node(initial);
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
    static constexpr size_t kFirstBlockSize = 64 * 1024;

    std::unique_ptr<std::byte[]> firstBlock_ = std::make_unique_for_overwrite<std::byte[]>(kFirstBlockSize);
    std::pmr::monotonic_buffer_resource memory_{firstBlock_.get(), kFirstBlockSize};
    std::vector<OwnedScriptString> strings_;
};

}  // namespace kx::compiler
