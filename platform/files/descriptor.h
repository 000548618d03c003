// An owned file descriptor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kx::platform {

/// Closes its descriptor on destruction. After a call that fails, errno says why.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(number_, other.number_);
        return *this;
    }
    ~Descriptor();

    explicit operator bool() const { return number_ >= 0; }
    int get() const { return number_; }
    int release() { return std::exchange(number_, -1); }

    /// Closes now. A file that was written may report its failure only here.
    bool close();

    bool writeAll(std::string_view bytes) const;
    std::optional<std::string> readToEnd() const;

private:
    int number_ = -1;
};

}  // namespace kx::platform
