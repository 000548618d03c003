/*
 * Reads names and types from an ITypeInfo and maps them to the engine's own types while an
 * interface is imported. mapType and mapPointer call each other down a chain of pointers and share
 * one depth count, from which the outermost pointer decides between by value and by reference.
 * Interfaces met on the way are registered as classes. A type that cannot be mapped comes back as
 * kUnsupported, not as an exception.
 */
#include "engine/automation/ole/import_context.h"

#include <fcntl.h>

#include "engine/automation/ole/ole_classes.h"
#include "engine/core/instance/instance.h"
#include "platform/files/descriptor.h"

namespace kx::automation {
namespace {

constexpr TypeHandle kUnsupported{TypeCode::Failure};

// The depth of a type counts its pointers and the type that they end in. An object is itself a pointer.
constexpr int kOnePointerDeep = 2;
// This is also the limit at which mapType stops, so a long chain of pointers cannot recurse
// without end.
constexpr int kTwoPointersDeep = 3;

TypeHandle ByValue(TypeHandle type) {
    // A failure is passed on without the flag, so that it stays equal to kUnsupported.
    return type.isFailure() ? kUnsupported : type.with(TypeHandle::kByValue);
}

}  // namespace

void LogImport(std::string_view line) {
    // The file is opened in the current directory and closed again for each line. If it cannot be
    // opened, the line is dropped.
    const platform::Descriptor log{open("regmsg.dat", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
    if (log) log.writeAll(std::string{line} + '\n');
}

const char* moxRegContext::typeName() const {
    return read<const char*>(&ITypeInfoTable::getName).value_or(nullptr);
}

std::vector<const char*> moxRegContext::names(DISPID member) const {
    constexpr uint16_t kRoom = 1 + KX_MAX_IMPORTED_PARAMETERS;
    std::vector<const char*> found(kRoom);
    const uint16_t count = read<uint16_t>(&ITypeInfoTable::getNames, member, found.data(), kRoom).value_or(0);
    // The vector starts out with nulls, so a null first entry means that no name was found. The
    // count is capped because the type information may report more names than there was room for.
    found.resize(found.front() ? std::min(count, kRoom) : 0);
    return found;
}

const char* moxRegContext::memberName(DISPID member) const {
    const std::vector<const char*> found = names(member);
    return found.empty() ? nullptr : found.front();
}

Reference<ITypeInfo> moxRegContext::referencedType(uint32_t reference) const {
    // The reference that getRefTypeInfo hands out is taken over, not added to; a failed read gives
    // an empty one.
    return Reference<ITypeInfo>::adopt(read<ITypeInfo*>(&ITypeInfoTable::getRefTypeInfo, reference).value_or(nullptr));
}

TypeHandle moxRegContext::TypeDescToEngineType(const TYPEDESC& description) const {
    int depth = 0;
    return mapType(description, depth);
}

TypeHandle moxRegContext::mapType(const TYPEDESC& description, int& depth) const {
    const auto namedClass = [&](TextId name) {
        // VT_DISPATCH and VT_UNKNOWN are pointers without a VT_PTR of their own, so they count one
        // level more. They then have the same depth as a VT_PTR to an interface, which is 2.
        ++depth;
        return ByValue(TypeHandle::fromBits(MOXGETCLASS(&instance, AutomationText(instance, name).c_str())));
    };
    if (++depth > kTwoPointersDeep) return kUnsupported;
    switch (description.type) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_VOID: return TypeCode::NoValue;
        // Unsigned types share the engine type of the signed ones. VT_INT and VT_UINT count as
        // Integer here, not Long.
        case VT_I2:
        case VT_BOOL:
        case VT_UI2:
        case VT_INT:
        case VT_UINT: return ByValue(TypeCode::Integer);
        case VT_I4:
        case VT_UI4:
        case VT_HRESULT: return ByValue(TypeCode::Long);
        case VT_R4: return ByValue(TypeCode::Single);
        case VT_R8: return ByValue(TypeCode::Double);
        case VT_CY: return ByValue(TypeCode::Currency);
        case VT_DATE: return ByValue(TypeCode::Date);
        case VT_BSTR:
        case VT_LPSTR: return ByValue(TypeCode::String);
        case VT_VARIANT: return ByValue(TypeCode::Variant);
        case VT_DISPATCH: return namedClass(TextId::ObjectClass);
        case VT_UNKNOWN: return namedClass(TextId::UnknownClass);
        case VT_PTR: return mapPointer(description, depth);
        case VT_USERDEFINED: return mapUserDefinedType(description.reference);
        default: return kUnsupported;
    }
}

TypeHandle moxRegContext::mapPointer(const TYPEDESC& pointer, int& depth) const {
    if (pointer.pointee == nullptr) return kUnsupported;
    // This must be read before the recursion, which raises depth.
    const bool isOutermost = depth == 1;
    const TypeHandle pointee = mapType(*pointer.pointee, depth).without(TypeHandle::kByValue);
    // An inner pointer leaves the decision to the outermost one, which alone sees the final depth.
    if (!isOutermost) return pointee;
    // A pointer to VT_I2 has depth 2 and becomes an Integer by reference; with a second pointer
    // the depth is 3, and the type is unsupported.
    if (!pointee.isClassObject()) return depth > kOnePointerDeep ? kUnsupported : pointee;
    // An object's first pointer is the object itself, so depth 2 is by value and depth 3 by
    // reference. A pointer to VT_DISPATCH thus gives an object by reference, and a further pointer
    // is refused.
    if (depth == kOnePointerDeep) return ByValue(pointee);
    return depth == kTwoPointersDeep ? pointee : kUnsupported;
}

TypeHandle moxRegContext::mapUserDefinedType(uint32_t reference) const {
    const Reference<ITypeInfo> referenced = referencedType(reference);
    if (!referenced) return kUnsupported;
    const auto described = moxRegContext{instance, *referenced.get(), 0}.attributes();
    // The context interface has an engine type of its own and is not registered as a class.
    if (described && KXSAMEGUID(&described->guid, &ContextInterfaceIID)) return TypeCode::Context;
    MOXTYPE imported = 0;
    const MOXSTATUS status = MOXREGISTERINTERFACE(&instance, referenced.get(), MOX_IMPORT_REUSE_CLASS, &imported, 0);
    return status == 0 ? ByValue(TypeHandle::fromBits(imported)) : kUnsupported;
}

void moxRegContext::log(TextId message, std::initializer_list<MessageArgument> arguments) const {
    if (!has(MOX_IMPORT_LOG_MESSAGES)) return;
    const std::string text = AutomationText(instance, message);
    // A message without text is still logged, by its number.
    LogImport(text.empty() ? "No string for error code " + std::to_string(static_cast<int16_t>(message))
                           : FormatMessageText(text, arguments, platform::ScriptEncoding::Utf8));
}

Error moxRegContext::report(Error failure, std::initializer_list<MessageArgument> arguments) const {
    log(TextIdOf(failure), arguments);
    // The failure is handed back unchanged, so a caller can log and return it in one statement.
    return failure;
}

}  // namespace kx::automation
