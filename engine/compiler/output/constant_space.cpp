// Every position of the space is filed under the four bytes that start there. A search takes the rarest four bytes of
// the value and tries only their positions, so texts that all begin or end alike do not slow it down.
#include "engine/compiler/output/constant_space.h"

#include <cstring>

#include "engine/core/modules/module_layout.h"
#include "platform/memory/unaligned.h"

namespace kx::compiler {
namespace {

constexpr size_t kKeySize = sizeof(uint32_t);
constexpr int kBucketBits = 12;

size_t BucketOf(const uint8_t* key) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B1;
    // The product wraps at 32 bits, and its top 12 bits give a bucket from 0 to 4095.
    return (Load<uint32_t>(key) * kGoldenRatio) >> (32 - kBucketBits);
}

}  // namespace

std::optional<uint16_t> ConstantSpace::intern(std::span<const uint8_t> value) {
    if (value.empty()) return 0;
    if (const auto offset = find(value)) return offset;

    const size_t offset = bytes_.size();
    const size_t end = offset + module_file::Aligned(value.size());
    // Checked before anything is appended, so a refused value leaves the space unchanged. The
    // limit also keeps each offset within uint16_t.
    if (end > kCapacity) return std::nullopt;
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.resize(end);
    indexNewBytes();
    return static_cast<uint16_t>(offset);
}

std::optional<uint16_t> ConstantSpace::find(std::span<const uint8_t> value) const {
    if (value.size() > bytes_.size()) return std::nullopt;
    // The index knows only four-byte keys, so shorter values need a plain scan, which also gives
    // the lowest offset.
    if (value.size() < kKeySize) {
        const void* found = memmem(bytes_.data(), bytes_.size(), value.data(), value.size());
        if (found == nullptr) return std::nullopt;
        return static_cast<uint16_t>(static_cast<const uint8_t*>(found) - bytes_.data());
    }

    // Any occurrence of the value has each of its keys on file, so one bucket is enough to find
    // them all. An empty bucket proves the value absent.
    size_t keyOffset = 0;
    Bucket rarest = buckets_[BucketOf(value.data())];
    for (size_t i = 1; i + kKeySize <= value.size() && rarest.count > 1; ++i) {
        const Bucket& bucket = buckets_[BucketOf(&value[i])];
        if (bucket.count >= rarest.count) continue;
        rarest = bucket;
        keyOffset = i;
    }

    size_t position = rarest.first;
    // The count ends the walk, as the last link holds 0, which is a position too.
    for (size_t tried = 0; tried < rarest.count; ++tried, position = nextInBucket_[position]) {
        if (position < keyOffset) continue;
        // With the key at 3 in the value and filed at 20, the value would start at 17.
        const size_t start = position - keyOffset;
        // Positions ascend, so later ones would overrun the end as well.
        if (start + value.size() > bytes_.size()) break;
        // Different keys can share a bucket, hence the full comparison.
        if (std::memcmp(&bytes_[start], value.data(), value.size()) == 0) return static_cast<uint16_t>(start);
    }
    return std::nullopt;
}

void ConstantSpace::indexNewBytes() {
    buckets_.resize(size_t{1} << kBucketBits);
    // The last three bytes begin no full key yet and wait for the next append: 8 bytes index
    // positions 0 to 4, and 4 more add 5 to 8. Values that span two appended ones are thus found.
    while (nextInBucket_.size() + kKeySize <= bytes_.size()) {
        const auto position = static_cast<uint16_t>(nextInBucket_.size());
        nextInBucket_.push_back(0);
        Bucket& bucket = buckets_[BucketOf(&bytes_[position])];
        (bucket.count == 0 ? bucket.first : nextInBucket_[bucket.last]) = position;
        bucket.last = position;
        ++bucket.count;
    }
}

}  // namespace kx::compiler
