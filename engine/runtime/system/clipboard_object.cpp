/*
 * Offers scripts a global Clipboard object whose methods work on the desktop's clipboard.
 * Registration describes the class in kMethods, declares the variable and creates the object,
 * which carries a table of routine pointers. A method's slot number selects its routine in that
 * table, so the two lists must stay in step. The routines that touch the clipboard go through
 * WithDesktop, which supplies the desktop or an empty result, and the text ones also convert
 * between the script's encoding and the desktop's UTF-8. A reference count decides when the object
 * is deleted.
 */
#include "engine/runtime/system/clipboard_object.h"

#include <kx/classes.h>
#include <kx/globals.h>
#include <kx/registration.h>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/fpu_control.h"
#include "engine/core/values/string_descriptor.h"
#include "platform/desktop/desktop.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

// Values a script passes as Format. With a number outside this list, GetFormat gives 0, GetText
// the empty string, and SetText leaves the clipboard alone.
enum Format : int16_t { kText = 1, kBitmap = 2, kOemText = 7, kDeviceIndependentBitmap = 8 };

// Created by aggregate initialisation, so the order of the members matters. The count starts at 1
// for the global that receives the object.
struct Clipboard {
    const MOXPROC* operations;
    Instance& instance;
    size_t references = 1;
};

bool IsText(int16_t format) {
    return format == kText || format == kOemText;
}

/// Gives what `use` makes of the desktop, or a Result of nothing when the clipboard cannot be reached.
template <class Result, class Use>
Result WithDesktop(const Clipboard* self, Use use) noexcept {
    const EngineFpuScope fpu;
    return ExportValue(Result{}, [&] {
        // The owner window is tested first, so an instance without one never opens the desktop.
        platform::Desktop* const desktop = self->instance.ownerWindow ? platform::OpenDesktop() : nullptr;
        return desktop ? static_cast<Result>(use(*desktop)) : Result{};
    });
}

// Success comes back as 1, not as -1, because a bool is widened to the integer.
int16_t Clear(Clipboard* self) {
    return WithDesktop<bool>(self, [](platform::Desktop& desktop) {
        desktop.clearClipboard();
        return true;
    });
}

int16_t GetFormat(Clipboard* self, int16_t format) {
    return WithDesktop<bool>(self, [&](platform::Desktop& desktop) {
        if (format == kBitmap || format == kDeviceIndependentBitmap) return desktop.clipboardHasPicture();
        // It is the presence of text that counts: an empty string on the clipboard still gives 1.
        return IsText(format) && desktop.clipboardText();
    });
}

StringDescr GetText(Clipboard* self, int16_t format) {
    return WithDesktop<StringDescr>(self, [&](platform::Desktop& desktop) {
        std::string text = IsText(format) ? desktop.clipboardText().value_or("") : "";
        // Text ends at the first null character. For "ab", a null and "cd", find gives 2 and two
        // bytes stay; without a null it gives npos, and the minimum keeps the whole size.
        text.resize(std::min(text.find('\0'), text.size()));
        return MakeStringDescr(self->instance.heap, format == kOemText ? platform::ToOem(platform::FromUtf8(text))
                                                                       : IncomingText(CurrentThread(), text));
    });
}

void SetText(Clipboard* self, const StringDescr* whole, int16_t format) {
    WithDesktop<bool>(self, [&](platform::Desktop& desktop) {
        // Cut at the first null, as in GetText; npos as the length takes everything.
        const std::string_view text = TextOf(*whole).substr(0, TextOf(*whole).find('\0'));
        if (IsText(format))
            desktop.setClipboardText(
                OutgoingText(CurrentThread(), format == kOemText ? platform::FromOem(text) : text));
        return true;
    });
}

StringDescr GetPlainText(Clipboard* self) {
    return GetText(self, kText);
}

void SetPlainText(Clipboard* self, const StringDescr* text) {
    SetText(self, text, kText);
}

// Fills slot 0 of the table, and also serves DropReference and a failed registration.
void Destroy(Clipboard* self) {
    delete self;
}

void AddReference(Clipboard* self, MOX_HCONTEXT) {
    ++self->references;
}

void DropReference(Clipboard* self, MOX_HCONTEXT) {
    if (--self->references == 0) Destroy(self);
}

// The position of an argument becomes its slot number. The cast drops the signatures, so the
// compiler cannot check a routine against its entry in kMethods.
template <class... Routines>
auto TableOf(Routines*... routines) {
    return std::array{reinterpret_cast<MOXPROC>(routines)...};
}

// Methods take the whole list or one end of it: first(1) is Text alone, last(1) Format alone. Text
// lacks the by-value flag, and its routine takes a pointer.
constexpr HostParameterEntry kTextAndFormat[] = {{"Text", MOX_TYPE_STRING},
                                                 {"Format", MOX_TYPE_INTEGER | MOX_TYPE_BYVAL}};

// A leading underscore selects the special calling convention. Only a pointer to the parameters is
// kept, so they must outlive the entry.
constexpr HostMethodEntry Method(const char* name, int16_t slot, MOXTYPE result,
                                 std::span<const HostParameterEntry> parameters = {}) {
    return {.name = name,
            .parameters = parameters.data(),
            .routineNumber = slot,
            .convention = static_cast<int16_t>(name[0] == '_' ? MOX_CONVENTION_SPECIAL : MOX_CONVENTION_PLAIN),
            .parameterCount = static_cast<int16_t>(parameters.size()),
            .invokeKind = MOX_INVOKE_METHOD,
            .resultType = result,
            .routineKind = MOX_ROUTINE_TABLE_SLOT};
}

// Numbers index the table built in RegisterClipboardObject, whose slot 0 has no entry here. An
// overloaded name takes two slots, as GetText does with 3 and 4.
constexpr HostMethodEntry kMethods[] = {
    Method("Clear", 1, MOX_TYPE_INTEGER),
    Method("GetFormat", 2, MOX_TYPE_INTEGER, std::span{kTextAndFormat}.last(1)),
    Method("GetText", 3, MOX_TYPE_STRING, std::span{kTextAndFormat}.last(1)),
    Method("GetText", 4, MOX_TYPE_STRING),
    Method("SetText", 5, MOX_TYPE_NO_VALUE, kTextAndFormat),
    Method("SetText", 6, MOX_TYPE_NO_VALUE, std::span{kTextAndFormat}.first(1)),
    Method("_addref", 7, MOX_TYPE_NO_VALUE),
    Method("_decref", 8, MOX_TYPE_NO_VALUE),
};

}  // namespace

Error RegisterClipboardObject(Instance& instance) {
    // Static because each object keeps a pointer into the table.
    static const auto operations =
        TableOf(Destroy, Clear, GetFormat, GetText, GetPlainText, SetText, SetPlainText, AddReference, DropReference);
    constexpr const char* kName = "Clipboard";

    MOXSTATUS status = 0;
    const MOXTYPE type = MOXREGISTERCLASS(&instance, "_Clipboard", 0, 0, 0, nullptr, std::size(kMethods), kMethods,
                                          nullptr, nullptr, MOX_CLASS_PERMANENT, nullptr, &status);
    // A failed registration can show in the bits of the returned type as well as in the status, so
    // both are tested.
    if (const TypeHandle handle = TypeHandle::fromBits(type); handle.isFailure())
        return static_cast<Error>(handle.number);
    if (status == 0) status = MOXREGISTERVAR(&instance, kName, type, MOX_SCOPE_GLOBAL);
    if (status != 0) return ToError(status);

    Clipboard* const object = new Clipboard{operations.data(), instance};
    status = MOXCREATEGLOBALEX(&instance, kName, type, &object, MOX_GLOBAL_MARKED);
    // Without a global to hold the object, nobody else would delete it.
    if (status != 0) Destroy(object);
    return ToError(status);
}

// The instance must still be in the list of live ones when this is called; once it is removed,
// nothing is handed over.
void HandOverClipboard(Instance& instance) {
    platform::Desktop* const desktop = platform::OpenedDesktop();
    const std::vector<Instance*>& live = Library().liveInstances;
    if (!desktop || live.size() != 1 || live.front() != &instance) return;
    const EngineFpuScope fpu;
    desktop->handOverClipboard();
}

}  // namespace kx::runtime
