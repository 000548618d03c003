/*
 * Puts a 12-byte header before a payload, and takes frames apart again into copies that do not
 * depend on the bytes received.
 */
#include "engine/host/link/wire.h"

namespace kx::host {

namespace {

struct FrameHeader {
    uint32_t length;
    uint32_t id;
    FrameKind kind;
    uint16_t code;
};

}  // namespace

std::string EncodeFrame(const Frame& frame) {
    const FrameHeader header{static_cast<uint32_t>(frame.payload.size()), frame.id, frame.kind, frame.code};
    return EncodePayload(header) + frame.payload;
}

DecodedFrame DecodeFrame(std::string_view bytes) {
    using enum DecodedFrame::Status;
    FrameHeader header;
    if (!PayloadReader{bytes}.read(header)) return {Incomplete};
    // Judged before the payload is waited for, so a length over the limit is refused at once and
    // not reported as `Incomplete`.
    if (header.kind < FrameKind::Call || header.kind > FrameKind::Reply || header.length > kLargestPayload)
        return {Malformed};
    bytes.remove_prefix(sizeof header);
    if (bytes.size() < header.length) return {Incomplete};
    return {Whole,
            {header.kind, header.code, header.id, std::string{bytes.substr(0, header.length)}},
            sizeof header + header.length};
}

}  // namespace kx::host
