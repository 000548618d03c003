/*
 * Stands in for objects that live in another program and turns calls on their interface tables
 * into calls on the session bus. A request to a server yields an object path, which becomes a
 * local object with its own count. From then on the tables lead through the forwarding templates
 * to its methods, which send, wait and translate the reply into an HRESULT. One map, keyed by bus,
 * server and path, owns these objects: the last release tells the server and removes the entry.
 */
#include "engine/automation/ole/remote_object.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/automation/ole/guid_text.h"
#include "engine/automation/ole/remote_values.h"
#include "engine/automation/ole/waiting.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/script_string.h"
#include "platform/bus/session_bus.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

using platform::BusCall;
using platform::BusReply;
using platform::BusValue;
using platform::SessionBus;
using Type = BusValue::Type;

constexpr const char* kServerPath = "/org/varnel/Server";
constexpr const char* kServerInterface = "org.varnel.Server1";
constexpr const char* kObjectInterface = "org.varnel.Dispatch1";
constexpr const char* kNothingPath = "/";
constexpr std::string_view kErrorPrefix = "org.varnel.Error.";

/// Every server is asked whether it has a file open, so one that hangs must not hold up the others' scripts.
constexpr int kDocumentQueryMilliseconds = 5000;

constexpr std::pair<std::string_view, HRESULT> kNamedFailures[] = {
    {"Busy", RPC_E_CALL_REJECTED},
    {"Exception", DISP_E_EXCEPTION},
    {"UnknownName", DISP_E_UNKNOWNNAME},
    {"MemberNotFound", DISP_E_MEMBERNOTFOUND},
    {"TypeMismatch", DISP_E_TYPEMISMATCH},
    {"Overflow", DISP_E_OVERFLOW},
    {"BadParameterCount", DISP_E_BADPARAMCOUNT},
    {"ParameterNotOptional", DISP_E_PARAMNOTOPTIONAL},
    {"NotACollection", DISP_E_NOTACOLLECTION},
    {"Unavailable", MK_E_UNAVAILABLE},
    {"OutOfMemory", STG_E_INSUFFICIENTMEMORY},
    {"FileNotFound", STG_E_FILENOTFOUND},
    {"AccessDenied", STG_E_ACCESSDENIED},
    {"SharingViolation", STG_E_SHAREVIOLATION},
};

// Once this gives S_OK, the reply has the shape that `signature` names, and callers index its
// values without further checks. An answer of another shape is E_FAIL. Of a refusal, the name
// after the prefix counts: "org.varnel.Error.Busy" becomes RPC_E_CALL_REJECTED, and a name that is
// not in the list E_FAIL.
HRESULT OutcomeOf(const BusReply& reply, std::string_view signature) {
    switch (reply.outcome) {
        case BusReply::Outcome::Answered: return reply.has(signature) ? S_OK : E_FAIL;
        case BusReply::Outcome::Abandoned: return RPC_E_CALL_CANCELED;
        case BusReply::Outcome::Refused: break;
        default: return RPC_E_SERVER_DIED;
    }
    if (!reply.errorName.starts_with(kErrorPrefix)) return E_FAIL;
    for (const auto& [name, outcome] : kNamedFailures) {
        if (reply.errorName.substr(kErrorPrefix.size()) == name) return outcome;
    }
    return E_FAIL;
}

BusReply CallServer(SessionBus& bus, const BusCall& call, int milliseconds = SessionBus::kNoTimeLimit) {
    moxThread* const caller = CurrentThread();
    // The predicate lets a halted script stop waiting; it keeps asking about the thread that made
    // the call.
    return bus.call(call, milliseconds, [caller] { return HaltsNow(caller); });
}

/// The message of an exception is its source, a line feed and its description; or the description alone.
void FillInException(EXCEPINFO& exception, std::string_view message) {
    moxThread* const thread = CurrentThread();
    const std::string whole = IncomingText(thread, message);
    // Cut by whole characters, so that the limit cannot leave half of a multibyte one at the end.
    const std::string_view text = platform::WholeCharactersPrefix(
        whole, kMaxScriptStringLength, thread ? thread->textEncoding() : platform::kHostEncoding);
    // "Calc", a line feed and "Division by zero" give the source "Calc" and the description
    // "Division by zero". Without a line feed the source is not touched and the whole text is the
    // description.
    const size_t lineEnd = text.find('\n');
    if (lineEnd != text.npos) exception.source = MakeScriptString(text.substr(0, lineEnd));
    exception.description = MakeScriptString(text.substr(lineEnd == text.npos ? 0 : lineEnd + 1));
}

/// The functions of the tables are given the address of the base that they belong to.
class RemoteObject : public IDispatch, public IPersistFile {
public:
    // The address of this table also marks an object as remote, which IsRemoteObject relies on.
    static const IDispatchTable kDispatchTable;
    static const IPersistFileTable kPersistTable;

    // Gives one object per server and path, so that equal pointers mean equal objects. A new one
    // starts with the caller's reference.
    static RemoteObject& adopt(const RemoteServer& server, const std::string& path) {
        std::unique_ptr<RemoteObject>& object = all()[keyOf(server, path)];
        if (!object) return *(object = std::make_unique<RemoteObject>(server, path));
        // The reply brought another of the server's references, but one is enough for any local
        // count. When a path arrives twice, the count here is 2 and the server gets one Release at
        // once.
        object->releaseAtServer();
        ++object->references_;
        return *object;
    }

    RemoteObject(RemoteServer server, std::string path)
        : IDispatch{&kDispatchTable},
          IPersistFile{&kPersistTable},
          server_{std::move(server)},
          path_{std::move(path)} {}

    const RemoteServer& server() const { return server_; }
    const std::string& path() const { return path_; }

    uint32_t addRef() { return ++references_; }

    uint32_t release() {
        if (--references_ != 0) return references_;
        // Erasing destroys this object, so the message must go out first, and no member may be
        // touched afterwards.
        releaseAtServer();
        all().erase(keyOf(server_, path_));
        return 0;
    }

    HRESULT queryInterface(const GUID* interfaceId, void** object) {
        *object = nullptr;
        // Three interfaces are answered from here. For others the server is asked, and a refusal
        // leaves `object` null.
        const bool loads = KXSAMEGUID(interfaceId, &IID_IPersistFile);
        if (!loads && !KXSAMEGUID(interfaceId, &IID_IUnknown) && !KXSAMEGUID(interfaceId, &IID_IDispatch)) {
            const BusReply reply = call("Implements", {BusValue::ofText(GuidText(*interfaceId))});
            if (const HRESULT outcome = OutcomeOf(reply, "b"); outcome < 0) return outcome;
            if (reply.values[0].number == 0) return E_NOINTERFACE;
        }
        // The two bases lie at different addresses, so the pointer handed out must be that of the
        // base asked for. IUnknown is answered with the IDispatch base, so an object's identity is
        // the same pointer each time.
        addRef();
        *object = loads ? static_cast<void*>(static_cast<IPersistFile*>(this)) : static_cast<IDispatch*>(this);
        return S_OK;
    }

    HRESULT load(const char* path) { return OutcomeOf(call("Load", {BusValue::ofText(path)}), ""); }

    HRESULT getIdsOfNames(const char* const* names, uint16_t count, DISPID* ids) {
        BusValue list = BusValue::emptyArray("s");
        for (const char* name : std::span{names, count})
            list.items.push_back(BusValue::ofText(platform::ToUtf8(name, RunningEncoding())));
        const BusReply reply = call("GetIdsOfNames", {std::move(list)});
        if (const HRESULT outcome = OutcomeOf(reply, "ai"); outcome < 0) return outcome;
        // `ids` has room for `count` numbers, so the length is checked before the first is
        // written.
        if (reply.values[0].items.size() != count) return DISP_E_UNKNOWNNAME;
        for (const BusValue& id : reply.values[0].items) *ids++ = static_cast<DISPID>(id.number);
        return S_OK;
    }

    HRESULT invoke(DISPID member, uint16_t kinds, const DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception) {
        auto arguments = EncodeArguments(server_, *parameters);
        if (!arguments) return DISP_E_TYPEMISMATCH;
        BusValue names = BusValue::emptyArray("i");
        // DISPPARAMS holds the arguments last first, and EncodeArguments turns them round, so the
        // names are turned too. Arguments {z, y, a} with names {nz, ny} go out as a, y, z and ny,
        // nz: the names still belong to the end of the list.
        for (size_t index = parameters->nameCount; index-- > 0;) {
            names.items.push_back(BusValue::ofNumber(Type::Int32, parameters->names[index]));
        }
        const BusReply reply =
            call("Invoke", {BusValue::ofNumber(Type::Int32, member), BusValue::ofNumber(Type::UInt16, kinds),
                            std::move(*arguments), std::move(names)});

        const HRESULT outcome = OutcomeOf(reply, "(qv)a{u(qv)}");
        if (outcome == DISP_E_EXCEPTION && exception) FillInException(*exception, reply.errorText);
        return outcome < 0 ? outcome : DecodeResults(server_, reply.values[0], reply.values[1], *parameters, result);
    }

private:
    using Key = std::tuple<const SessionBus*, std::string, std::string>;

    // The bus pointer cannot come to mean another bus while an entry stands, since the object in
    // the entry shares ownership of its bus.
    static Key keyOf(const RemoteServer& server, const std::string& path) {
        return {server.bus.get(), server.uniqueName, path};
    }

    static std::map<Key, std::unique_ptr<RemoteObject>>& all() {
        // Never destroyed: a host may release objects from a static destructor.
        static auto& objects = *new std::map<Key, std::unique_ptr<RemoteObject>>;
        return objects;
    }

    BusReply call(const char* method, std::vector<BusValue> arguments) {
        return CallServer(*server_.bus, {server_.uniqueName, path_, kObjectInterface, method, std::move(arguments)});
    }

    void releaseAtServer() { server_.bus->post({server_.uniqueName, path_, kObjectInterface, "Release"}); }

    RemoteServer server_;
    std::string path_;
    uint32_t references_ = 1;
};

/// Makes a table's function of a method. The object is held meanwhile, since the method may wait in the pump.
template <class Interface, auto method, class... Arguments>
HRESULT Forward(void* self, Arguments... arguments) noexcept {
    const auto held = Reference<Interface>::share(self);
    return ExportValue<HRESULT>(STG_E_INSUFFICIENTMEMORY,
                                [&] { return (static_cast<RemoteObject*>(held.get())->*method)(arguments...); });
}

template <class Interface, auto method>
uint32_t Count(void* self) noexcept {
    // The address must first become that of its interface and only then that of the object:
    // IPersistFile is the second base, and a direct cast from void* would miss by its offset.
    auto* const object = static_cast<RemoteObject*>(static_cast<Interface*>(self));
    return ExportValue<uint32_t>(0, [&] { return (object->*method)(); });
}

template <class Interface>
constexpr IUnknownTable kUnknownTable{Forward<Interface, &RemoteObject::queryInterface>,
                                      Count<Interface, &RemoteObject::addRef>,
                                      Count<Interface, &RemoteObject::release>};

const IDispatchTable RemoteObject::kDispatchTable{kUnknownTable<IDispatch>,
                                                  Forward<IDispatch, &RemoteObject::getIdsOfNames>,
                                                  Forward<IDispatch, &RemoteObject::invoke>};
const IPersistFileTable RemoteObject::kPersistTable{kUnknownTable<IPersistFile>,
                                                    Forward<IPersistFile, &RemoteObject::load>};

HRESULT AskServer(const InstalledClass& installed, BusCall call, int milliseconds, Reference<IUnknown>& object) {
    if (installed.busName.empty()) return MK_E_UNAVAILABLE;
    const std::shared_ptr<SessionBus> bus = SessionBus::Connect();
    if (!bus) return RPC_E_SERVER_DIED;
    call.destination = installed.busName;
    call.path = kServerPath;
    call.interface = kServerInterface;
    // The class comes before the arguments that a request has of its own: GetDocument gets the
    // class, then the path.
    call.arguments.insert(call.arguments.begin(), BusValue::ofText(GuidText(installed.id)));

    const BusReply reply = CallServer(*bus, call, milliseconds);
    if (const HRESULT outcome = OutcomeOf(reply, "o"); outcome < 0) return outcome;
    // The object is tied to the sender's unique name, not to the bus name that was asked, so later
    // calls reach the same run of the program.
    object = Reference<IUnknown>::adopt(AdoptRemoteObject({bus, reply.sender}, reply.values[0].text));
    // The path "/" leaves a null here, so a server that has nothing to give counts as unavailable.
    return object ? S_OK : MK_E_UNAVAILABLE;
}

}  // namespace

HRESULT CreateRemoteObject(const InstalledClass& installed, Reference<IUnknown>& object) {
    return AskServer(installed, {.method = "CreateInstance", .startsService = true}, SessionBus::kNoTimeLimit, object);
}

HRESULT FindRemoteActiveObject(const InstalledClass& installed, Reference<IUnknown>& object) {
    return AskServer(installed, {.method = "GetActiveObject"}, SessionBus::kNoTimeLimit, object);
}

HRESULT FindRemoteDocument(const InstalledClass& installed, const std::string& path, Reference<IUnknown>& object) {
    return AskServer(installed, {.method = "GetDocument", .arguments = {BusValue::ofText(path)}},
                     kDocumentQueryMilliseconds, object);
}

IDispatch* AdoptRemoteObject(const RemoteServer& server, const std::string& path) {
    return path == kNothingPath ? nullptr : &RemoteObject::adopt(server, path);
}

std::optional<std::string> RemotePathOf(const RemoteServer& server, const void* object) {
    if (object == nullptr) return kNothingPath;
    if (!IsRemoteObject(object)) return std::nullopt;
    const auto& remote = static_cast<const RemoteObject&>(*static_cast<const IDispatch*>(object));
    // An object of another server, or of another run of the same one, has no path that this server
    // would know.
    return remote.server() == server ? std::optional{remote.path()} : std::nullopt;
}

// Meant for pointers to the IDispatch base: an IPersistFile pointer to the same object leads to
// another table and gives false.
bool IsRemoteObject(const void* object) {
    return object != nullptr && &UnknownTableOf(object) == &RemoteObject::kDispatchTable.unknown;
}

}  // namespace kx::automation
