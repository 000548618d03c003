// The bus back end, on sd-bus. That cannot be re-entered from its callbacks, so they only keep the message; it is
// taken apart later, when its caller asks for it.
#include "platform/bus/connection.h"

#include <map>
#include <memory>

#include "platform/bus/sd_bus/values.h"

namespace kx::platform {
namespace {

template <auto unref>
struct Unref {
    void operator()(auto* object) const { unref(object); }
};
using Bus = std::unique_ptr<sd_bus, Unref<sd_bus_flush_close_unref>>;
using Message = std::unique_ptr<sd_bus_message, Unref<sd_bus_message_unref>>;
using Slot = std::unique_ptr<sd_bus_slot, Unref<sd_bus_slot_unref>>;

constexpr uint64_t kForEver = UINT64_MAX;

std::string TextOrEmpty(const char* text) {
    return text ? text : "";
}

BusReply ReplyIn(sd_bus_message* message) {
    BusReply reply{.sender = TextOrEmpty(sd_bus_message_get_sender(message))};
    if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
        // A program's name begins with a colon. Any other error is the bus's own: it could not get us an answer.
        if (reply.sender.starts_with(':')) reply.outcome = BusReply::Outcome::Refused;
        reply.errorName = TextOrEmpty(error->name);
        reply.errorText = TextOrEmpty(error->message);
        return reply;
    }
    reply.signature = TextOrEmpty(sd_bus_message_get_signature(message, true));
    reply.outcome = ReadValues(message, reply.values) ? BusReply::Outcome::Answered : BusReply::Outcome::Refused;
    return reply;
}

class SdBusConnection final : public BusConnection {
public:
    explicit SdBusConnection(Bus bus) : bus_{std::move(bus)} {}

    int descriptor() override { return sd_bus_get_fd(bus_.get()); }
    bool isOpen() override { return sd_bus_is_open(bus_.get()) > 0; }

    bool process() override {
        bool hadWork = false;
        int status = 0;
        while ((status = sd_bus_process(bus_.get(), nullptr)) > 0) hadWork = true;
        if (status < 0) sd_bus_close(bus_.get());
        return hadWork;
    }

    std::optional<Ticket> send(const BusCall& call) override {
        const Message message = compose(call);
        if (!message) return std::nullopt;
        const Ticket ticket = ++lastTicket_;
        Awaited& awaited = awaited_[ticket];
        sd_bus_slot* slot = nullptr;
        if (sd_bus_call_async(bus_.get(), &slot, message.get(), KeepReply, &awaited, kForEver) < 0) {
            forget(ticket);
            return std::nullopt;
        }
        awaited.slot.reset(slot);
        // The pump only waits to read.
        sd_bus_flush(bus_.get());
        return ticket;
    }

    void post(const BusCall& call) override {
        const Message message = compose(call);
        // A call whose serial is not asked for goes out as one that wants no reply.
        if (message && sd_bus_send(bus_.get(), message.get(), nullptr) >= 0) sd_bus_flush(bus_.get());
    }

    std::optional<BusReply> reply(Ticket ticket) override {
        const Message message = std::move(awaited_[ticket].reply);
        return message ? std::optional{ReplyIn(message.get())} : std::nullopt;
    }

    void forget(Ticket ticket) override { awaited_.erase(ticket); }

private:
    struct Awaited {
        Slot slot;
        Message reply;
    };

    static int KeepReply(sd_bus_message* reply, void* awaited, sd_bus_error*) {
        static_cast<Awaited*>(awaited)->reply.reset(sd_bus_message_ref(reply));
        return 1;
    }

    Message compose(const BusCall& call) {
        sd_bus_message* made = nullptr;
        const int status = sd_bus_message_new_method_call(bus_.get(), &made, call.destination.c_str(),
                                                          call.path.c_str(), call.interface, call.method);
        Message message{made};
        const bool isWhole = status >= 0 && sd_bus_message_set_auto_start(made, call.startsService) >= 0 &&
                             AppendValues(made, call.arguments);
        return isWhole ? std::move(message) : nullptr;
    }

    Bus bus_;
    std::map<Ticket, Awaited> awaited_;
    Ticket lastTicket_ = 0;
};

}  // namespace
}  // namespace kx::platform

kx::platform::BusConnection* KxOpenSessionBus() {
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) < 0) return nullptr;
    kx::platform::Bus bus{opened};
    // Asking for our name finishes the greeting, so a bus that will not have us fails here.
    const char* name = nullptr;
    if (sd_bus_get_unique_name(opened, &name) < 0) return nullptr;
    return new kx::platform::SdBusConnection{std::move(bus)};
}
