// The copies that the node pool keeps, and its blocks.
#include "engine/compiler/codegen/node_pool.h"

#include <algorithm>

namespace kx::compiler {

std::string_view NodePool::copy(std::string_view text) {
    auto* characters = static_cast<char*>(allocate(text.size() + 1, 1));
    *std::copy(text.begin(), text.end(), characters) = '\0';
    return {characters, text.size()};
}

std::span<const uint8_t> NodePool::copy(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    auto* copied = static_cast<uint8_t*>(allocate(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), copied);
    return {copied, bytes.size()};
}

char* NodePool::makeString(std::string_view text) {
    OwnedScriptString string{MakeScriptString(text)};
    if (!string) throw std::bad_alloc{};
    return strings_.emplace_back(std::move(string)).get();
}

void* NodePool::allocateInNewBlock(size_t size, size_t alignment) {
    // A new block is aligned for any node, so it holds `size` bytes with no padding.
    const size_t blockSize = std::max(kBlockSize, size);
    laterBlocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
    free_ = laterBlocks_.back().get();
    end_ = free_ + blockSize;
    return allocate(size, alignment);
}

void NodePool::clear() {
    laterBlocks_.clear();
    free_ = firstBlock_.get();
    end_ = free_ + kBlockSize;
    strings_.clear();
}

}  // namespace kx::compiler
