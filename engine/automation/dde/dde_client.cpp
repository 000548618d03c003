// An instance's DDE client, and the script functions on it. The client is the object of the Global "_DDE", and ends
// with that. Other scripts may run while it waits, so every call holds the client and the channel that it uses.
#include "engine/automation/dde/dde_client.h"

#include <kx/classes.h>
#include <kx/dde.h>
#include <kx/globals.h>
#include <kx/native.h>
#include <kx/registration.h>

#include <algorithm>

#include "engine/automation/dde/conversation.h"
#include "engine/automation/ole/interfaces.h"
#include "engine/automation/ole/ole_errors.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {
namespace {

constexpr const char* kClientName = "_DDE";
// Where the instance keeps the address of its client. CreateClient fills it and the client's
// destructor empties it.
constexpr int kClientSlot = -3;
// In bytes, as the server sent them, before any conversion.
constexpr size_t kMaxDataSize = 32767;

/// The engine counts its references through the second and third function of its table, as for an IUnknown.
class moxDdeClient : public IUnknown {
public:
    explicit moxDdeClient(Instance& instance) : IUnknown{&kTable}, instance_{instance} {}
    ~moxDdeClient() {
        // The slot may hold no client or another one, as when CreateClient fails before it has
        // stored this one. Then it must be left as it is.
        if (of(instance_) == this) instance_.Set(kClientSlot, 0);
    }

    /// Null if the instance has none.
    static moxDdeClient* of(const Instance& instance) {
        // Starts at 0, so that a slot which gives nothing reads as null.
        intptr_t value = 0;
        instance.Get(kClientSlot, value);
        return reinterpret_cast<moxDdeClient*>(value);
    }

    int16_t initiate(Context& context, std::string_view application, std::string_view topic) {
        auto channel = moxDdeChannel::Open(application, topic, context.thread());
        // Set before the error is raised, so that the script can still ask for the reason
        // afterwards.
        lastError_ = channel ? 0 : MOX_DDE_ERROR_NO_CONVERSATION;
        if (!channel) throw RaisedError{Error::Internal};

        // Looked for only after Open has returned, since another script may have taken a free
        // number during the wait. With channels {A, null, C} this gives 1; with {A, B} it gives 2,
        // the size, and the table grows by one.
        const auto number =
            static_cast<size_t>(std::find(channels_.begin(), channels_.end(), nullptr) - channels_.begin());
        // 32767 is the last number that fits the result. Beyond it the new channel is dropped,
        // which disconnects it.
        if (number > INT16_MAX) throw RaisedError{Error::OutOfMemory};
        if (number == channels_.size()) channels_.emplace_back();
        channels_[number] = std::move(channel);
        return static_cast<int16_t>(number);
    }

    // The entry stays in the table as null, so the other channels keep their numbers. An exchange
    // under way on this channel has its own share, and the channel ends when that is done.
    void terminate(int16_t number) { entry(number).reset(); }

    /// Runs one exchange on a channel. They do not nest.
    template <class Exchange>
    DdeAnswer transact(int16_t number, Exchange&& exchange) {
        // A copy, not the reference that entry gives: during the wait another script may terminate
        // this channel, or open one and so move the table's elements.
        const std::shared_ptr<moxDdeChannel> channel = entry(number);
        // This answer stands if another exchange is still waiting, on whichever channel. Nothing
        // is sent then, but the last error is replaced all the same.
        DdeAnswer answer{.error = MOX_DDE_ERROR_REENTERED};
        if (!isWaiting_) {
            const Wait wait{isWaiting_};
            answer = exchange(*channel);
        }
        // A success stores 0, so an earlier error does not outlast the next exchange.
        lastError_ = answer.error;
        return answer;
    }

    int16_t lastError() const { return lastError_; }

private:
    // Lowers the flag when the scope is left, by an exception too; otherwise every later exchange
    // would count as nested.
    struct Wait {
        explicit Wait(bool& flag) : isWaiting{flag} { isWaiting = true; }
        ~Wait() { isWaiting = false; }
        bool& isWaiting;
    };

    // The pointer must be the one that CreateClient hands out, made from a moxDdeClient*, because
    // the cast from void* cannot adjust it.
    static uint32_t AddRef(void* self) { return ++static_cast<moxDdeClient*>(self)->references_; }
    static uint32_t Release(void* self) {
        auto* const client = static_cast<moxDdeClient*>(self);
        // The count is read before the delete, after which the object may not be touched.
        if (--client->references_ != 0) return client->references_;
        delete client;
        return 0;
    }
    static constexpr IUnknownTable kTable{.addRef = AddRef, .release = Release};

    std::shared_ptr<moxDdeChannel>& entry(int16_t number) {
        const auto index = static_cast<size_t>(number);
        // Raises for a number that is negative, past the end, or of a channel that has been
        // terminated. The reference returned holds only until the table grows.
        if (number < 0 || index >= channels_.size() || !channels_[index]) throw RaisedError{Error::Internal};
        return channels_[index];
    }

    Instance& instance_;
    uint32_t references_ = 1;
    std::vector<std::shared_ptr<moxDdeChannel>> channels_;  ///< By number; null where one is free.
    bool isWaiting_ = false;
    int16_t lastError_ = 0;
};

HostMethodEntry CountingMember(const char* name, size_t tableOffset) {
    return {.name = name,
            .routineNumber = static_cast<int16_t>(tableOffset / sizeof(MOXPROC)),
            .convention = MOX_CONVENTION_SPECIAL + 1,
            .invokeKind = MOX_INVOKE_METHOD,
            .resultType = MOX_TYPE_NO_VALUE,
            .routineKind = MOX_ROUTINE_TABLE_SLOT};
}

Error CreateClient(Instance& instance) {
    const HostMethodEntry members[] = {CountingMember("_addref", offsetof(IUnknownTable, addRef)),
                                       CountingMember("_decref", offsetof(IUnknownTable, release))};
    MOXSTATUS status = 0;
    const MOXTYPE type = MOXREGISTERCLASS(&instance, kClientName, 0, 0, 0, nullptr, std::size(members), members,
                                          nullptr, nullptr, 0, nullptr, &status);
    // A failure can come in the type itself or in the status, so both are looked at.
    if (TypeHandle::fromBits(type).isFailure()) return ToError(MOX_TYPE_NUMBER(type));
    if (status != 0) return ToError(status);

    auto client = std::make_unique<moxDdeClient>(instance);
    void* const object = client.get();
    // If this fails, the unique_ptr still owns the client and deletes it.
    status = MOXCREATEGLOBALEX(&instance, kClientName, type, &object, MOX_GLOBAL_MARKED);
    if (status != 0) return ToError(status);
    // From here on only Release deletes the client, when its count, which starts at 1, reaches 0.
    return instance.Set(kClientSlot, reinterpret_cast<intptr_t>(client.release()));
}

/// The status of the first registration that fails, or 0.
MOXSTATUS RegisterFunctions(Instance& instance) {
    MOXSTATUS status = 0;
    const auto add = [&](const char* name, int16_t ordinal, std::initializer_list<MOXTYPE> types) {
        if (status == 0) {
            // The first type is the result's and is not counted: the five types of DDEPoke make
            // four parameters.
            status = MOXREGISTERDLLPROC(&instance, name, static_cast<int16_t>(types.size() - 1), types.begin(),
                                        MOX_ENGINE_LIBRARY, ordinal);
        }
    };
    constexpr MOXTYPE kContext = MOX_TYPE_CONTEXT;
    constexpr MOXTYPE kChannel = MOX_TYPE_INTEGER | MOX_TYPE_BYVAL;
    constexpr MOXTYPE kText = MOX_TYPE_STRING | MOX_TYPE_BYVAL;
    add("DDEAppReturnCode", kDdeAppReturnCodeOrdinal, {MOX_TYPE_INTEGER, kContext});
    add("DDEExecute", kDdeExecuteOrdinal, {MOX_TYPE_LONG, kContext, kChannel, kText});
    add("DDEInitiate", kDdeInitiateOrdinal, {MOX_TYPE_INTEGER, kContext, kText, kText});
    add("DDEPoke", kDdePokeOrdinal, {MOX_TYPE_NO_VALUE, kContext, kChannel, kText, kText});
    add("DDERequest", kDdeRequestOrdinal, {MOX_TYPE_STRING, kContext, kChannel, kText});
    add("DDETerminate", kDdeTerminateOrdinal, {MOX_TYPE_NO_VALUE, kContext, kChannel});
    return status;
}

/// The boundary of a script function. What the body raises is posted on the caller's context.
template <class Body>
void WithClient(MOX_HCONTEXT handle, Body&& body) noexcept {
    Context* const context = Context::fromHandle(handle);
    // Without a context there is nowhere to post an error, so the script function just returns its
    // initial result.
    if (context == nullptr) return;
    const Error error = ToError(ExportStatus([&] {
        // The shared reference keeps the client alive if the Global goes while the body waits. It
        // is given back before the error is raised below.
        const auto client =
            Reference<moxDdeClient>::share(context->instance() ? moxDdeClient::of(*context->instance()) : nullptr);
        if (!client) throw RaisedError{Error::Internal};
        body(*client.get(), *context);
    }));
    if (Failed(error)) RaiseOleError(error, *context);
}

std::string_view TextOrEmpty(const char* text) {
    // A string_view may not be made from a null pointer, so null is taken for an empty text.
    return text ? text : "";
}

}  // namespace
}  // namespace kx::automation

using namespace kx;
using namespace kx::automation;

MOXSTATUS kx::host::entries::MOXDDE(HMOX handle) {
    return ExportOnInstance(handle, [](Instance& instance) -> MOXSTATUS {
        constexpr MOXSTATUS kFunctionRefused = 1;
        if (const Error error = CreateClient(instance); Failed(error)) return ToStatus(error);
        const MOXSTATUS status = RegisterFunctions(instance);
        // Lack of memory is passed on as it is; every other failed registration is reported as 1.
        if (status == 0 || status == ToStatus(Error::OutOfMemory)) return status;
        return kFunctionRefused;
    });
}

int16_t kx::host::entries::DDEINITIATE(MOX_HCONTEXT handle, const char* application, const char* topic) {
    // Also what a failed call returns, though 0 is the first channel's number too. Only the raised
    // error tells the two apart.
    int16_t channel = 0;
    WithClient(handle, [&](moxDdeClient& client, Context& context) {
        channel = client.initiate(context, TextOrEmpty(application), TextOrEmpty(topic));
    });
    return channel;
}

void kx::host::entries::DDETERMINATE(MOX_HCONTEXT handle, int16_t channel) {
    WithClient(handle, [&](moxDdeClient& client, Context&) { client.terminate(channel); });
}

int32_t kx::host::entries::DDEEXECUTE(MOX_HCONTEXT handle, int16_t channel, const char* command) {
    int32_t status = 0;
    WithClient(handle, [&](moxDdeClient& client, Context& context) {
        const auto execute = [&](moxDdeChannel& open) { return open.execute(TextOrEmpty(command), context.thread()); };
        // A timeout or a refusal by the server raises nothing. The script sees it in the status
        // and through DDEAppReturnCode.
        status = client.transact(channel, execute).status;
    });
    return status;
}

void kx::host::entries::DDEPOKE(MOX_HCONTEXT handle, int16_t channel, const char* item, const char* data) {
    WithClient(handle, [&](moxDdeClient& client, Context& context) {
        // The answer is dropped, so DDEAppReturnCode is the way to learn how the poke went.
        client.transact(channel, [&](moxDdeChannel& open) {
            return open.poke(TextOrEmpty(item), TextOrEmpty(data), context.thread());
        });
    });
}

StringDescr kx::host::entries::DDEREQUEST(MOX_HCONTEXT handle, int16_t channel, const char* item) {
    StringDescr result{};
    WithClient(handle, [&](moxDdeClient& client, Context& context) {
        const auto request = [&](moxDdeChannel& open) { return open.request(TextOrEmpty(item), context.thread()); };
        const std::string data = client.transact(channel, request).data;
        // Data of 32767 bytes still passes. Anything longer gives an empty descriptor and no
        // error.
        if (data.size() > kMaxDataSize) return;
        // Taken as a C string, so the text ends at the first zero byte of the data.
        const std::string text = IncomingText(context, data.c_str());
        const Error error = SetStringDescr(context.heap(), result, text.c_str());
        // SetStringDescr returns its failure, which is thrown here so that WithClient reports it.
        if (Failed(error)) throw RaisedError{error};
    });
    return result;
}

int16_t kx::host::entries::DDEAPPRETURNCODE(MOX_HCONTEXT handle) {
    int16_t code = 0;
    // Reading does not reset the code. It changes with the next initiate or exchange, while
    // terminating a channel leaves it alone.
    WithClient(handle, [&](moxDdeClient& client, Context&) { code = client.lastError(); });
    return code;
}
