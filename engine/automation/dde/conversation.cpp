/*
 * Carries DDE operations as method calls on the session bus and turns the replies into DdeAnswer
 * values. Open calls Connect on a name made from the application, and keeps the sender and the
 * number of the reply. Each later call goes through compose, which addresses that sender and puts
 * the number first; exchange then waits for the reply and sorts it into a status, an error and
 * data. A wait lasts at most a second and is cut short when the calling thread is halted.
 */
#include "engine/automation/dde/conversation.h"

#include <kx/dde.h>

#include "engine/automation/ole/waiting.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/values/error_sink.h"
#include "platform/bus/session_bus.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

using platform::BusCall;
using platform::BusReply;
using platform::BusValue;

constexpr const char* kPath = "/org/varnel/Dde";
constexpr const char* kInterface = "org.varnel.Dde1";
constexpr int kTimeLimitMilliseconds = 1000;

/// Whatever a script writes, it can only name one of the DDE services.
std::string BusNameOf(std::string_view application) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string element;
    const std::string inCodePage = platform::FromUtf8(platform::ToUtf8(application, RunningEncoding()));
    // Lower-casing comes first, so "Stock" and "STOCK" lead to the same service.
    for (const char c : platform::ToUtf8(platform::LowerCased(inCodePage))) {
        // Unsigned, because a negative char would give a negative index after the shift.
        const auto byte = static_cast<unsigned char>(c);
        // A digit may not come first, so there it is escaped like a sign: "1-2" gives "_31_2d2".
        // An underscore becomes "_5f", which keeps escapes apart from plain text.
        if (platform::IsAsciiLetter(c) || (platform::IsDigit(c) && !element.empty())) {
            element += c;
        } else {
            element += {'_', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        }
    }
    return "org.varnel.Dde." + element;
}

BusValue TextOf(std::string_view text, BusValue::Type type = BusValue::Type::Text) {
    return BusValue::ofText(platform::ToUtf8(text, RunningEncoding()), type);
}

BusReply Await(platform::SessionBus& bus, const BusCall& call, moxThread* caller) {
    return bus.call(call, kTimeLimitMilliseconds, [caller] { return HaltsNow(caller); });
}

}  // namespace

std::shared_ptr<moxDdeChannel> moxDdeChannel::Open(std::string_view application, std::string_view topic,
                                                   moxThread* caller) {
    const auto bus = platform::SessionBus::Connect();
    if (!bus) return nullptr;
    const BusReply reply = Await(*bus, {BusNameOf(application), kPath, kInterface, "Connect", {TextOf(topic)}}, caller);
    // "u" stands for a single 32-bit unsigned number. The check must precede the access to
    // values[0].
    if (!reply.has("u")) return nullptr;
    return std::make_shared<moxDdeChannel>(bus, reply.sender, static_cast<uint32_t>(reply.values[0].number));
}

moxDdeChannel::moxDdeChannel(std::shared_ptr<platform::SessionBus> bus, std::string server, uint32_t number)
    : bus_{std::move(bus)}, server_{std::move(server)}, number_{number} {}

moxDdeChannel::~moxDdeChannel() {
    // Without the memory to say so, the server finds out when this process ends.
    ExportStatus([&] { bus_->post(compose("Disconnect", {})); });
}

DdeAnswer moxDdeChannel::execute(std::string_view command, moxThread* caller) {
    return exchange(compose("Execute", {TextOf(command)}), "q", MOX_DDE_ERROR_EXECUTE_TIMEOUT, caller);
}

DdeAnswer moxDdeChannel::poke(std::string_view item, std::string_view data, moxThread* caller) {
    const BusCall call = compose("Poke", {TextOf(item), TextOf(data, BusValue::Type::Bytes)});
    return exchange(call, "q", MOX_DDE_ERROR_POKE_TIMEOUT, caller);
}

DdeAnswer moxDdeChannel::request(std::string_view item, moxThread* caller) {
    // "qay" is a 16-bit status followed by bytes; the other two operations expect the status
    // alone.
    return exchange(compose("Request", {TextOf(item)}), "qay", MOX_DDE_ERROR_REQUEST_TIMEOUT, caller);
}

BusCall moxDdeChannel::compose(const char* method, std::vector<BusValue> arguments) const {
    arguments.insert(arguments.begin(), BusValue::ofNumber(BusValue::Type::UInt32, number_));
    return {server_, kPath, kInterface, method, std::move(arguments)};
}

DdeAnswer moxDdeChannel::exchange(const BusCall& call, std::string_view signature, int16_t timeOut, moxThread* caller) {
    BusReply reply = Await(*bus_, call, caller);
    switch (reply.outcome) {
        case BusReply::Outcome::TimedOut:
        // A halted caller gets the same error as a time limit that has run out, and the status
        // stays 0.
        case BusReply::Outcome::Abandoned: return {.error = timeOut};
        case BusReply::Outcome::Unreachable: return {.error = MOX_DDE_ERROR_SERVER_DIED};
        default: break;
    }
    // Past this point there is at least one value, the status.
    if (!reply.has(signature)) return {.error = MOX_DDE_ERROR_NOT_PROCESSED};

    constexpr uint16_t kStatusBits = MOX_DDE_ACKNOWLEDGED | MOX_DDE_BUSY | MOX_DDE_SERVER_BITS;
    const auto status = static_cast<uint16_t>(reply.values[0].number & kStatusBits);
    // Acknowledgement is tested first, so it wins if the busy bit is set as well. For a request
    // the last value is the data.
    if (status & MOX_DDE_ACKNOWLEDGED) return {status, 0, std::move(reply.values.back().text)};
    if (status & MOX_DDE_BUSY) return {status, MOX_DDE_ERROR_BUSY};
    return {status, MOX_DDE_ERROR_NOT_PROCESSED};
}

}  // namespace kx::automation
