#include "engine/automation/ole/type_node.h"

#include <unordered_set>

#include "engine/automation/ole/remote_object.h"
#include "engine/automation/ole/waiting.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "platform/memory/lasting.h"

namespace kx::automation {
namespace {

/// Never destroyed: a host may end its instances from a static destructor. Looking a handle up asks for no memory.
std::unordered_set<intptr_t>& LiveNodes() noexcept {
    return platform::Lasting<std::unordered_set<intptr_t>>();
}

/// The node of a class of the host's own, which converts by asking the host.
class OleApplHandle final : public OleTypeNode {
public:
    OleApplHandle(Instance& owner, MOXCONVERTOBJECTPROC callback, intptr_t value)
        : OleTypeNode{owner}, hostValue{value}, callback_{callback} {}

    static OleApplHandle* fromHandle(MOX_APPLHANDLE handle) { return dynamic_cast<OleApplHandle*>(fromValue(handle)); }

    void* convert(void* object, Context& context) override {
        return callback_ ? callback_(object, hostValue, context.handle()) : nullptr;
    }

    const intptr_t hostValue;

private:
    MOXCONVERTOBJECTPROC callback_;
};

}  // namespace

OleTypeNode::OleTypeNode(Instance& owner, ITypeInfo* imported, uint16_t importFlags, std::string className)
    : instance{owner}, type{Reference<ITypeInfo>::share(imported)}, flags{importFlags}, name{std::move(className)} {
    if (imported) Call(imported, &ITypeInfoTable::getContainingTypeLib, library_.receive());
    LiveNodes().insert(value());
}

OleTypeNode::~OleTypeNode() {
    LiveNodes().erase(value());
}

OleTypeNode* OleTypeNode::fromValue(intptr_t value) {
    return LiveNodes().contains(value) ? reinterpret_cast<OleTypeNode*>(value) : nullptr;
}

void* OleTypeNode::convert(void* object, Context& context) {
    TYPEATTR attributes{.guid = IID_IDispatch};
    if (type && Call(type.get(), &ITypeInfoTable::getTypeAttr, &attributes) < 0) return nullptr;
    if (!CanBeOfClass(instance, MOX_TYPE_NUMBER(classType), object)) return nullptr;
    Reference<IUnknown> converted;
    RetryIfCallRejected(context.thread(), [&] { return Query(object, attributes.guid, converted); });
    return converted.release();
}

bool OleTypeNode::needsTable() const {
    TYPEATTR attributes{};
    if (!type) return false;
    if (Call(type.get(), &ITypeInfoTable::getTypeAttr, &attributes) < 0 || attributes.kind != TKIND_DISPATCH)
        return true;
    for (uint16_t index = 0; index < attributes.functionCount; ++index) {
        FUNCDESC function{};
        if (Call(type.get(), &ITypeInfoTable::getFuncDesc, index, &function) < 0) break;
        if (function.kind != FUNC_DISPATCH) return true;
    }
    return false;
}

void TypeNodes::remove(const OleTypeNode& node) {
    std::erase_if(nodes_, [&](const auto& each) { return each.get() == &node; });
}

void TypeNodes::removeImported() {
    std::erase_if(nodes_, [](const auto& each) { return static_cast<bool>(each->type); });
}

bool CanBeOfClass(const Instance& instance, uint16_t classNumber, const void* object) {
    if (!IsRemoteObject(object)) return true;
    for (const moxClassSymbol* symbol = ClassByNumber(instance, classNumber); symbol; symbol = symbol->base) {
        const OleTypeNode* const node = OleTypeNode::fromValue(symbol->applicationValue);
        if (node && node->needsTable()) return false;
    }
    return true;
}

}  // namespace kx::automation

using namespace kx;
using namespace kx::automation;

void kx::host::entries::IREGTERMINATE(HMOX handle) {
    TypeNodes* const nodes = handle ? Instance::fromHandle(handle)->findState<TypeNodes>() : nullptr;
    if (nodes) nodes->removeImported();
}

int16_t kx::host::entries::CHECKVERSION(const char*, intptr_t value, MOXTYPE, int32_t version, MOX_HCONTEXT) {
    const OleTypeNode* const node = OleTypeNode::fromValue(value);
    if (node == nullptr || !node->type) return node != nullptr;
    TYPEATTR attributes{};
    return Call(node->type.get(), &ITypeInfoTable::getTypeAttr, &attributes) >= 0 && VersionOf(attributes) == version;
}

MOXSTATUS kx::host::entries::MOXCREATEOLEAPPLHANDLE(HMOX instance, MOXCONVERTOBJECTPROC convert, intptr_t value,
                                                    MOX_APPLHANDLE* handle) {
    if (instance == nullptr || handle == nullptr) return ToStatus(Error::InvalidProcedureCall);
    Instance& owner = *Instance::fromHandle(instance);
    *handle = ExportValue<MOX_APPLHANDLE>(0, [&] {
        return owner.state<TypeNodes>().add(std::make_unique<OleApplHandle>(owner, convert, value)).value();
    });
    return 0;
}

MOXSTATUS kx::host::entries::MOXDESTROYOLEAPPLHANDLE(MOX_APPLHANDLE handle) {
    if (const OleApplHandle* node = OleApplHandle::fromHandle(handle)) node->instance.state<TypeNodes>().remove(*node);
    return 0;
}

MOXSTATUS kx::host::entries::MOXCONVERTHANDLEFROMAPPLHANDLE(MOX_APPLHANDLE handle, intptr_t* value) {
    const OleApplHandle* const node = OleApplHandle::fromHandle(handle);
    if (node == nullptr || value == nullptr) return ToStatus(Error::InvalidProcedureCall);
    *value = node->hostValue;
    return 0;
}
