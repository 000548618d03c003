// What crosses the link between a host and its editor: frames, and the values in them. Both ends are this library on
// one machine, so numbers are native. Nothing here trusts its input, and nothing here touches a socket.
//
//     frame:  payload length (4)  call id (4)  kind (2)  code (2)  payload
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kx::host {

enum class FrameKind : uint16_t {
    Call = 1,    ///< Its sender waits for the reply with its id.
    Notice = 2,  ///< Gets no reply.
    Reply = 3,
};

struct Frame {
    FrameKind kind = FrameKind::Notice;
    uint16_t code = 0;
    uint32_t id = 0;
    std::string payload;

    bool operator==(const Frame&) const = default;
};

/// Room for the longest text that the editor can hold.
inline constexpr size_t kLargestPayload = size_t{64} << 20;

std::string EncodeFrame(const Frame& frame);

struct DecodedFrame {
    enum class Status { Whole, Incomplete, Malformed } status;
    Frame frame{};
    size_t length = 0;  ///< The bytes that a whole frame took.
};

/// The frame that `bytes` begin with.
DecodedFrame DecodeFrame(std::string_view bytes);

/// A record that crosses field by field says which: `auto fields() { return std::tie(...); }`.
template <class T>
concept HasFields = requires(T& record) {
    record.fields();
};

/// What crosses as its bytes: a number, or a record without padding. It must hold no pointer.
template <class T>
concept PlainValue = !HasFields<T> && !std::is_pointer_v<T> && !std::is_same_v<T, bool> &&
                     (std::is_floating_point_v<T> || std::has_unique_object_representations_v<T>);

class PayloadWriter {
public:
    template <PlainValue T>
    void write(const T& value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void write(const std::string& text) {
        write(static_cast<uint32_t>(text.size()));
        bytes_ += text;
    }
    template <class T>
    void write(const std::vector<T>& values) {
        write(static_cast<uint32_t>(values.size()));
        for (const T& value : values) write(value);
    }
    template <class... T>
    void write(const std::tuple<T...>& values) {
        std::apply([&](const auto&... each) { (write(each), ...); }, values);
    }
    template <HasFields T>
    void write(const T& record) {
        write(const_cast<T&>(record).fields());
    }

    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class PayloadReader {
public:
    explicit PayloadReader(std::string_view bytes) : rest_{bytes} {}

    template <PlainValue T>
    bool read(T& value) {
        if (rest_.size() < sizeof value) return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool read(std::string& text) {
        uint32_t length = 0;
        if (!read(length) || length > rest_.size()) return false;
        text = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return true;
    }
    template <class T>
    bool read(std::vector<T>& values) {
        uint32_t count = 0;
        if (!read(count) || count > UINT16_MAX) return false;
        while (values.size() < count) {
            if (!read(values.emplace_back())) return false;
        }
        return true;
    }
    template <class... T>
    bool read(std::tuple<T...>& values) {
        return std::apply([&](auto&... each) { return (read(each) && ...); }, values);
    }
    template <HasFields T>
    bool read(T& record) {
        auto fields = record.fields();
        return read(fields);
    }

    bool isAtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

template <class T>
std::string EncodePayload(const T& value) {
    PayloadWriter writer;
    writer.write(value);
    return writer.take();
}

/// Nothing unless the bytes are exactly one T.
template <class T>
std::optional<T> DecodePayload(std::string_view bytes) {
    PayloadReader reader{bytes};
    T value{};
    if (!reader.read(value) || !reader.isAtEnd()) return std::nullopt;
    return value;
}

}  // namespace kx::host
