// An entry stays in the table when its library has been freed, and loads it again when it is next wanted.
#include "engine/core/symbols/library_table.h"

#include <utility>

#include "engine/core/instance/instance.h"

namespace kx {
namespace {

moxLibrarySymbol* FindLibrary(Instance& instance, const std::string& name) {
    return static_cast<moxLibrarySymbol*>(instance.names.libraries.find(name));
}

}  // namespace

moxLibrarySymbol::~moxLibrarySymbol() {
    FreeLibraryHook(owner(), handle_);
}

bool moxLibrarySymbol::acquire() {
    if (!handle_) handle_ = LoadLibraryHook(owner(), name(), platform::ScriptEncoding::Utf8);
    if (handle_) ++useCount_;
    return handle_ != 0;
}

void moxLibrarySymbol::release() {
    if (useCount_ > 0 && --useCount_ == 0) FreeLibraryHook(owner(), std::exchange(handle_, 0));
}

MOXPROC GetDllRoutine(Instance& instance, const std::string& library, const std::string& entry, uint16_t ordinal) {
    if (library.empty()) return nullptr;
    moxLibrarySymbol* symbol = FindLibrary(instance, library);
    if (!symbol) symbol = &instance.names.libraries.insert(std::make_unique<moxLibrarySymbol>(instance, true, library));
    if (!symbol->acquire()) return nullptr;

    const MOXPROC routine =
        GetProcHook(instance, symbol->handle(), entry.empty() ? MOX_ORDINAL(ordinal) : entry.c_str());
    if (!routine) symbol->release();
    return routine;
}

void ReleaseDllRoutine(Instance& instance, const std::string& library) {
    if (moxLibrarySymbol* symbol = FindLibrary(instance, library)) symbol->release();
}

}  // namespace kx
