// Imports an interface, and the ones that it extends, as classes.
#include <kx/type_info.h>

#include <algorithm>

#include "engine/automation/ole/class_files.h"
#include "engine/automation/ole/import_context.h"
#include "engine/automation/ole/member_import.h"
#include "engine/automation/ole/ole_classes.h"
#include "engine/automation/ole/remote_object.h"
#include "engine/automation/ole/waiting.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "platform/text/code_page.h"

namespace kx::automation {
namespace {

/// The _new member: a new object from the server on the bus whose class has the interface's identifier.
void* CreateClassServerObject(MOX_HCONTEXT handle) noexcept {
    // The class carries its OleTypeNode as its value, so the node is found again through the
    // context's current class object. The type information is read anew for its identifier, and a
    // missing node, unreadable attributes or a class that is not installed give null.
    return ExportValue<void*>(nullptr, [&]() -> void* {
        Context& context = *Context::fromHandle(handle);
        const OleTypeNode* const node = OleTypeNode::fromValue(context.currentClassObject().value_or(0));
        if (node == nullptr || !node->type) return nullptr;
        const auto attributes = moxRegContext{node->instance, *node->type.get(), 0}.attributes();
        const auto installed = attributes ? FindClassById(attributes->guid) : std::nullopt;
        if (!installed) return nullptr;

        Reference<IUnknown> object;
        RetryIfCallRejected(context.thread(), [&] { return CreateRemoteObject(*installed, object); });
        // On success the caller gets the reference that `object` held. An object that does not fit
        // the class is let go by the Reference's destructor, and the script gets null.
        return CanBeOfClass(node->instance, MOX_TYPE_NUMBER(node->classType), object.get()) ? object.release()
                                                                                            : nullptr;
    });
}

// Being listed is not enough: the class must have a bus name or a library to start it from. One
// with a library and no bus name counts, one with neither does not.
bool HasServer(const GUID& id) {
    const auto installed = FindClassById(id);
    return installed && !(installed->busName.empty() && installed->library.empty());
}

/// IUnknown, IDispatch and their like, whose identifiers all end alike.
bool IsSystemInterface(const GUID& id) {
    // Only the `last` bytes are compared, so the leading fields of the identifier play no part.
    return std::equal(std::begin(id.last), std::end(id.last), IID_IDispatch.last);
}

// Strips the prefix once, whatever its case: if it were "Imp", both "ImpStore" and "impStore"
// would become "Store". A name shorter than the prefix is compared whole, does not match and stays
// as it is.
std::string RegistrationName(Instance& instance, std::string_view name) {
    const std::string prefix = AutomationText(instance, TextId::ImportPrefix);
    if (platform::EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) name.remove_prefix(prefix.size());
    return std::string{name};
}

/// The interface that this one extends, unless that is one of the system's.
Reference<ITypeInfo> BaseOf(const moxRegContext& import) {
    // Index 0 is the first interface that this one is built on. A failure to read it, or its
    // attributes, counts as having no base rather than as an error, so the import goes on under
    // one of the engine's own classes.
    uint32_t reference = 0;
    if (Call(&import.type, &ITypeInfoTable::getRefTypeOfImplType, uint16_t{0}, &reference) < 0) return {};
    Reference<ITypeInfo> base = import.referencedType(reference);
    const auto attributes = base ? moxRegContext{import.instance, *base.get(), 0}.attributes() : std::nullopt;
    return attributes && !IsSystemInterface(attributes->guid) ? std::move(base) : Reference<ITypeInfo>{};
}

// Registers one class whose base is already there. The node has to exist first, since its value
// goes into the registration and REGME later gets it back to find members by name.
Error RegisterClass(const moxRegContext& import, const std::string& name, const TYPEATTR& attributes, MOXTYPE base,
                    MOXTYPE& imported) {
    Instance& instance = import.instance;
    const bool isDispatch = attributes.kind == TKIND_DISPATCH;
    uint16_t flags = isDispatch ? MOX_CLASS_NEW | MOX_CLASS_AUTOMATION : MOX_CLASS_NEW;
    if (base == 0) {
        // An interface without an imported base goes under one of the two classes that
        // InitOleAutomation registers. Only such a root gets the late-bound flag here, and only if
        // it is a dispatch interface.
        base = MOXGETCLASS(&instance,
                           AutomationText(instance, isDispatch ? TextId::ObjectClass : TextId::UnknownClass).c_str());
        if (isDispatch) flags |= MOX_CLASS_LATE_BOUND;
    }
    HostMethodEntry creation = SpecialMemberEntry("_new", MOX_THIS_CLASS, CreateClassServerObject);
    creation.convention = MOX_CONVENTION_SPECIAL + 1;
    // The count is 0 or 1, so `creation` is registered only for a dispatch interface that has a
    // server to make objects.
    const int16_t memberCount = isDispatch && HasServer(attributes.guid);

    TypeNodes& nodes = instance.state<TypeNodes>();
    OleTypeNode& node = nodes.add(std::make_unique<OleTypeNode>(instance, &import.type, import.flags, name));
    const TypeHandle type = TypeHandle::fromBits(MOXREGISTERCLASS(
        &instance, name.c_str(), VersionOf(attributes), node.value(), TypeHandle::fromBits(base).isClassObject(), &base,
        memberCount, &creation, REGME, CHECKVERSION, flags, nullptr, nullptr));
    if (!type.isFailure()) {
        // The class type must be in the node before any members are registered, because
        // MemberImport adds them to `node.classType`. Without the flag for all members, they are
        // registered by name when REGME is called. The class stays even if no member could be
        // registered.
        imported = node.classType = type.bits();
        if (import.has(MOX_IMPORT_ALL_MEMBERS)) RegisterTypeInfoMembers(node, nullptr);
        return Error::None;
    }

    // No class carries this node's value now, so it is dropped before the failure is looked at.
    nodes.remove(node);
    const Error failure = ToError(type.number);
    // With the reuse flag, a name that is already taken counts as success and gives the existing
    // type. Bases are imported with that flag, so two interfaces that extend the same one can
    // share its class.
    if (failure == Error::TypeRedefined && import.has(MOX_IMPORT_REUSE_CLASS)) {
        // The name may as well be a record's.
        const MOXTYPE existing = MOXGETCLASS(&instance, name.c_str());
        if (!TypeHandle::fromBits(existing).isFailure()) {
            imported = existing;
            return Error::None;
        }
    }
    return import.report(failure, {name});
}

/// `derived` has the names of the interfaces that wait for this one as their base.
Error ImportInterface(const moxRegContext& import, std::vector<std::string> derived, MOXTYPE& imported) {
    // Works from the root downwards: the base is imported by recursion, and then this interface is
    // registered on top of it. The check against `derived` ends a circle: if A extends B and B
    // extends A, the third step finds A in the list and reports a failure.
    const char* const typeName = import.typeName();
    if (typeName == nullptr || std::find(derived.begin(), derived.end(), typeName) != derived.end()) {
        return import.report(Error::TypeInfoCallFailed);
    }
    LogImport(std::string{"Processing TypeInfo "} + typeName);
    const std::string name = RegistrationName(import.instance, typeName);
    LogImport("Registration Name: " + name);

    const auto attributes = import.attributes();
    if (!attributes) return import.report(Error::TypeInfoCallFailed);
    if (attributes->kind != TKIND_INTERFACE && attributes->kind != TKIND_DISPATCH) {
        return import.report(Error::WrongTypeInfoKind, {"MoxRegisterInterface", attributes->kind, name});
    }

    MOXTYPE baseClass = 0;
    if (const Reference<ITypeInfo> base = BaseOf(import)) {
        // The type's own name is kept here, not the registration name, because the check above
        // compares unstripped names.
        derived.emplace_back(typeName);
        // The base gets the reuse flag alone. A request to register all members at once therefore
        // covers the interface that was asked for, while its bases leave theirs to REGME.
        const moxRegContext baseImport{import.instance, *base.get(), MOX_IMPORT_REUSE_CLASS};
        if (const Error error = ImportInterface(baseImport, std::move(derived), baseClass); Failed(error)) return error;
    }
    // A `baseClass` still at 0 tells RegisterClass that no interface was imported as the base.
    return RegisterClass(import, name, *attributes, baseClass, imported);
}

}  // namespace
}  // namespace kx::automation

using namespace kx;

MOXSTATUS kx::host::entries::MOXREGISTERINTERFACE(HMOX handle, ITypeInfo* type, uint16_t flags, MOXTYPE* imported,
                                                  uint16_t) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (type == nullptr) return Error::InvalidProcedureCall;
        MOXTYPE unwanted = 0;
        // A caller that does not want the type may pass null, and the result then goes to
        // `unwanted`.
        return automation::ImportInterface({instance, *type, flags}, {}, imported ? *imported : unwanted);
    });
}
