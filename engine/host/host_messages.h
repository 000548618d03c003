// The message by which the library asks its host something.
#pragma once

#include "engine/host/client.h"

namespace kx::host {

uint16_t HostMessageNumber();

/// Calls the host's window procedure; 0 when its window is gone.
intptr_t SendToHost(const ClientRecord& client, uint16_t code, intptr_t argument);

/// Sends a block that stays the sender's, after filling in its header.
template <class Block>
void SendToHost(ClientRecord& client, uint16_t code, Block& block) {
    block.header = {.size = sizeof block, .receiverFrees = 0, .client = &client, .data = client.host.data};
    SendToHost(client, code, reinterpret_cast<intptr_t>(&block));
}

enum class Delivery { Sent, Posted };

/// Gives the host a copy, which is its to free, of the `size` bytes that begin with `header`. False when it cannot.
bool HandToHost(ClientRecord& client, uint16_t code, HostMessageBlock& header, size_t size, Delivery delivery);

/// Whether a KXM_RUN has yet to be taken by the host.
bool IsRunPosted(const ClientRecord& client);

/// The host's answers to KXM_GETCLIENTNAME; empty when it gives none.
const std::string& ProductName(ClientRecord& client);
const std::string& BinaryStreamName(ClientRecord& client);

}  // namespace kx::host
