// The exports by which a host creates, finds and frees Globals.
#include <kx/globals.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/signatures.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/object_references.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/text_routines.h"
#include "engine/core/values/variant.h"
#include "platform/memory/unaligned.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

// Lets a host create, look up and free the Globals of an instance through the instance's
// GlobalStore. Creation puts the host's type and value into a GlobalVarEntry, the form in which
// modules declare theirs, has the store check it, creates or binds the Global, and then assigns
// the value. Lookup hands out the address of the variable itself. The two freeing exports first
// search the declarations of the loaded modules and answer with the status below, which is no
// Error, as long as one stands in the way.
constexpr MOXSTATUS kStillDeclared = 1;

/// Nothing for a type that a host cannot create.
std::optional<uint16_t> SizeOfHostGlobal(TypeHandle type) {
    // The whole word is compared, not code(), so a word that carries anything beside the plain
    // type code ends in the default case and is refused.
    switch (static_cast<TypeCode>(type.word)) {
        case TypeCode::Integer: return sizeof(int16_t);
        case TypeCode::Long:
        case TypeCode::Single: return sizeof(int32_t);
        case TypeCode::Double:
        case TypeCode::Currency: return sizeof(int64_t);
        case TypeCode::String: return sizeof(StringDescr);
        // Here the number is the length: a fixed string of 20 takes 20 bytes.
        case TypeCode::FixedString: return type.number;
        case TypeCode::Variant: return sizeof(Variant);
        case TypeCode::ClassObject: return sizeof(ObjectSlot);
        default: return std::nullopt;
    }
}

uint32_t SignatureOfHostConstant(TypeHandle type, const void* value, size_t size) {
    std::string_view bytes{static_cast<const char*>(value), size};
    // A descriptor only refers to its text, so the text itself is signed: two String constants of
    // equal text get the same signature wherever that text lies.
    if (type.is(TypeCode::String)) bytes = TextOf(*static_cast<const StringDescr*>(value));
    return SignatureOfConst(type.word, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

GlobalVarEntry DeclarationOfHostGlobal(std::string name, TypeHandle type, uint16_t size) {
    GlobalVarEntry declaration;
    declaration.name = std::move(name);
    declaration.type = type;
    declaration.size = size;
    if (type.isObject()) declaration.flags = storage_flag::kObjectReference;
    if (type.is(TypeCode::String) || type.is(TypeCode::Variant)) declaration.flags = storage_flag::kText;
    return declaration;
}

// Puts the host's object into the slot without adding a reference here, and lets go of the one
// that was there.
Error AssignObject(Instance& instance, const GlobalVariable& variable, void* object) {
    const auto old = Load<ObjectSlot>(variable.address);
    void* const oldObject = old.object();
    // Going on with the same object would release the very one that the slot keeps.
    if (oldObject == object) return Error::None;
    Store<ObjectSlot>(variable.address, ObjectSlot{HandleOfObject(object), variable.type.number});
    // The slot already holds the new object by now, so whatever the release sets off does not find
    // the old one there. An error from it is returned, but the new object stays assigned.
    DecRefThunk(instance.context, old.classNumber(), oldObject);
    return TakeContextError(instance.context);
}

/// The value that a host gives a Global. A String or Variant may be a copy of one whose text has been freed since:
/// that text is taken for empty and never read. It is looked at before the Global is made, which may take its block.
class HostValue {
public:
    // Only a String or Variant is copied, and of it just the descriptor or the variant, not the
    // text; for other types get() returns the host's own pointer, which must stay valid until the
    // assignment.
    HostValue(TypeHandle type, const void* value) : value_(value) {
        if (type.is(TypeCode::String)) {
            text_ = Load<StringDescr>(value);
            ForgetFreedText(text_);
            value_ = &text_;
        } else if (type.is(TypeCode::Variant)) {
            // A variant that refers to another is resolved first, so the freed text is looked for
            // in the one that really holds the value.
            variant_ = Dereferenced(Load<Variant>(value));
            ForgetFreedText(variant_);
            value_ = &variant_;
        }
    }
    // value_ may point at text_ or variant_ in this same object; a copy would go on pointing into
    // the original.
    HostValue(const HostValue&) = delete;
    HostValue& operator=(const HostValue&) = delete;

    const void* get() const { return value_; }

private:
    const void* value_;
    StringDescr text_{};
    Variant variant_{};
};

Error AssignHostValue(Instance& instance, const GlobalVariable& variable, const void* value) {
    switch (variable.type.code()) {
        case TypeCode::String:
            return SetStringDescr(instance.heap, *reinterpret_cast<StringDescr*>(variable.address),
                                  TextOf(*static_cast<const StringDescr*>(value)));
        case TypeCode::Variant: {
            const Error error = _MOXVARIANTCOPY(instance.context, *reinterpret_cast<Variant*>(variable.address),
                                                *static_cast<const Variant*>(value));
            // The error is passed on as the return value, so it must not stay behind in the
            // context as well.
            ResetContextError(instance.context);
            return error;
        }
        // The host passes the address of a plain object pointer, not of an ObjectSlot; the class
        // number comes from the type of the variable.
        case TypeCode::ClassObject: return AssignObject(instance, variable, Load<void*>(value));
        // memmove, because the host may pass the address it got from MOXGETGLOBAL, and source and
        // destination are then the same.
        default: std::memmove(variable.address, value, variable.size); return Error::None;
    }
}

template <class Predicate>
bool AnyModuleDeclares(const Instance& instance, Predicate matches) {
    bool found = false;
    // An instance that has no module table yet has no declarations either, so the answer is false.
    if (const ModuleTable* modules = instance.findState<ModuleTable>()) {
        modules->forEach([&](const ModuleRecord& module) {
            // forEach visits each module regardless; testing `found` first spares the search of
            // the remaining ones after a match.
            found = found || std::any_of(module.globals.begin(), module.globals.end(), matches);
        });
    }
    return found;
}

}  // namespace
}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXCREATEGLOBALEX(HMOX handle, const char* name, MOXTYPE typeBits, const void* value,
                                               uint16_t flags) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        const TypeHandle type = TypeHandle::fromBits(typeBits);
        // A user-defined type is accepted with success but creates nothing. This comes before the
        // other checks, so even a null name or value gives no error here.
        if (type == TypeHandle{TypeCode::Adt, type.number}) return Error::None;
        const std::optional<uint16_t> size = SizeOfHostGlobal(type);
        if (!size) return Error::UnsupportedGlobalType;
        if (!name || !*name || !value) return Error::InvalidProcedureCall;
        const HostValue checked{type, value};

        GlobalVarEntry declaration = DeclarationOfHostGlobal(platform::NameInCodePage(name), type, *size);
        // A constant is signed by its value, a variable by its type alone, so constants of one
        // type with different values can be told apart. The flag is added with |= to keep kText,
        // which a String constant needs too.
        if (flags & MOX_GLOBAL_CONSTANT) {
            declaration.flags |= storage_flag::kConstant;
            declaration.signature = SignatureOfHostConstant(type, checked.get(), *size);
        } else {
            declaration.signature = SignatureOfType({instance}, type);
        }

        // Lasts until the lambda returns, so the assignment at the end runs with this instance
        // current as well.
        const CurrentInstanceScope current{instance};
        GlobalStore& store = instance.state<GlobalStore>();
        uint16_t index = 0;
        // The check cannot change the store, so a declaration that does not agree leaves it as it
        // was. Null stands for the host in place of a module.
        if (const Error error = store.CheckGlobalDecl(declaration, nullptr); Failed(error)) return error;
        if (const Error error = store.CreateOrBindGlobal(declaration, nullptr, index); Failed(error)) return error;
        // If the name already existed, `index` is that of the existing Global and its value is
        // replaced. If the assignment fails, the Global remains in the store.
        return AssignHostValue(instance, store.variables()[index], checked.get());
    });
}

MOXSTATUS kx::host::entries::MOXCREATEGLOBAL(HMOX instance, const char* name, MOXTYPE type, const void* value,
                                             int16_t constant) {
    // Any nonzero value asks for a constant, 1 as well as -1.
    return ::MOXCREATEGLOBALEX(instance, name, type, value, constant ? MOX_GLOBAL_CONSTANT : 0);
}

MOXSTATUS kx::host::entries::MOXGETGLOBAL(HMOX handle, const char* name, VarInfo* info, int16_t size) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // The size must match exactly; a larger structure is refused just as a smaller one is.
        if (size != sizeof(VarInfo)) return Error::BadVarInfoSize;
        if (!name || !info) return Error::InvalidProcedureCall;
        const GlobalVariable* variable = instance.state<GlobalStore>().find(platform::CodePageName{name});
        if (!variable) return Error::UnknownGlobal;

        // Filled in locally and handed over in one piece at the end, so the host's structure is
        // untouched when an error is returned.
        VarInfo described{};
        // The host gets back its own spelling of the name, cut to the field, not the one under
        // which the Global was created.
        CopyTextBounded(described.name, sizeof described.name, name, platform::kHostEncoding);
        described.type = variable->type.bits();
        described.kind = MOX_VAR_GLOBAL;
        // The live address: what the host writes there changes the Global, and it holds only until
        // the Global is freed.
        described.value = variable->address;
        *info = described;
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXFREEGLOBAL(HMOX handle, const char* name) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // This lambda returns statuses, since kStillDeclared is not an Error; the errors are
        // therefore converted one by one.
        if (!name) return ToStatus(Error::InvalidProcedureCall);
        const platform::CodePageName spelt{name};
        const auto isThatOne = [&](const GlobalVarEntry& entry) {
            return platform::EqualsIgnoringCase(entry.name, spelt);
        };
        // Decided by the declarations alone, ignoring case, before the store is asked: a declared
        // name gives 1 and nothing is freed.
        if (AnyModuleDeclares(instance, isThatOne)) return kStillDeclared;
        const CurrentInstanceScope current{instance};
        return ToStatus(instance.state<GlobalStore>().free(spelt));
    });
}

MOXSTATUS kx::host::entries::MOXFREEALLGLOBALS(HMOX handle) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        // One declaration of any Global in any module is enough to keep them all, including those
        // that only the host created. Modules without Globals do not count.
        if (AnyModuleDeclares(instance, [](const GlobalVarEntry&) { return true; })) return kStillDeclared;
        const CurrentInstanceScope current{instance};
        return ToStatus(instance.state<GlobalStore>().freeAll());
    });
}
