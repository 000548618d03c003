// The copies that the node pool keeps.
#include "engine/compiler/codegen/node_pool.h"

#include <algorithm>

namespace kx::compiler {

std::string_view NodePool::copy(std::string_view text) {
    auto* characters = static_cast<char*>(memory_.allocate(text.size() + 1, 1));
    *std::copy(text.begin(), text.end(), characters) = '\0';
    return {characters, text.size()};
}

std::span<const uint8_t> NodePool::copy(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    auto* copied = static_cast<uint8_t*>(memory_.allocate(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), copied);
    return {copied, bytes.size()};
}

char* NodePool::makeString(std::string_view text) {
    OwnedScriptString string{MakeScriptString(text)};
    if (!string) throw std::bad_alloc{};
    return strings_.emplace_back(std::move(string)).get();
}

void NodePool::clear() {
    memory_.release();
    strings_.clear();
}

}  // namespace kx::compiler
