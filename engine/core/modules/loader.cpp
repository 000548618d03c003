// The life of a module: read, bound, unloaded. The host is called back along the way and may load and unload in turn,
// so a module is locked for as long as we call out on its behalf.
#include "engine/core/modules/loader.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <set>

#include "engine/core/debug/breakpoints.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/services.h"
#include "engine/core/modules/buffered_file.h"
#include "engine/core/modules/file_system.h"
#include "engine/core/modules/linker.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
#include "engine/core/values/traversal.h"
#include "platform/files/paths.h"
#include "platform/memory/low_memory.h"
#include "platform/memory/poison.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

/// A path as its message names it. The message keeps only the first 40 characters of a name, and of a full path
/// those would name a folder: a longer path keeps its end, where the file's own name is. A UTF-8 path is not cut inside
/// a character, or the message would no longer show as UTF-8.
std::string PathInMessage(std::string_view path) {
    constexpr size_t kShownLength = 40;
    constexpr std::string_view kCut = "...";
    if (path.size() <= kShownLength) return std::string{path};
    std::string_view end = path.substr(path.size() - (kShownLength - kCut.size()));
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    if (platform::IsWellFormedUtf8(path)) {
        while (!end.empty() && isContinuation(end.front())) end.remove_prefix(1);
    }
    return std::string{kCut}.append(end);
}

Error FindModuleFile(Instance& instance, const char* path, std::string& found) {
    if (path == nullptr)
        return FormatInstanceError(instance, Error::FileNotFound, {""}, platform::ScriptEncoding::Utf8);
    const std::string extension = instance.texts.get(TextId::ScriptExtension);
    const char* const extensions[] = {extension.c_str()};
    const std::string directories = instance.paths.binary;
    const uint16_t flags = MOX_SEARCH_CURRENT_DIRECTORY | (directories.empty() ? 0 : MOX_SEARCH_LIST);
    const Error error = instance.state<FileSystem>().find(flags, directories, path, extensions, found);
    if (!Failed(error)) return Error::None;
    if (error == Error::OutOfMemory) return error;
    return FormatInstanceError(instance, Error::FileNotFound, {PathInMessage(path)}, platform::ScriptEncoding::Utf8);
}

Error ReadVerifiedContents(Instance& instance, const char* path, ModuleContents& contents) {
    std::string found;
    if (const Error error = FindModuleFile(instance, path, found); Failed(error)) return error;
    BufferedFile file{instance};
    if (!file.open(found.c_str())) return file.openFailure(Error::FileSystem);
    const auto read = [&](uint8_t* destination, size_t count) { return file.read(destination, count); };
    if (const Error error = ReadModule(read, contents); Failed(error)) return error;
    return VerifyModule(contents) ? Error::BadModule : Error::None;
}

/// A module kept beside its text may be made again when it is refused, wherever it is loaded from.
Error ReadContents(Instance& instance, const char* path, ModuleContents& contents) {
    const Error error = ReadVerifiedContents(instance, path, contents);
    if (error != Error::BadModule) return error;
    return UpperLayers().readRefusedModuleAgain(instance, [&] {
        contents = ModuleContents{};
        return ReadVerifiedContents(instance, path, contents);
    });
}

/// A zero-filled block of the instance's heap; null for size 0.
uint8_t* AllocateLow(Instance& instance, size_t size) {
    void* block = instance.heap.allocate(size);
    if (block == nullptr && size != 0) throw std::bad_alloc{};
    return static_cast<uint8_t*>(block);
}

/// The constants lie outside every heap. The descriptor of a literal points into them, and a host routine that is given
/// one may free it or set it; that must find no block to give back or to write into.
void PlaceConstants(ModuleRecord& module) {
    const size_t size = module.constants.size();
    if (size == 0) return;
    std::byte* const pages = platform::AllocateLowPages(platform::LowPagesFor(size));
    if (pages == nullptr) throw std::bad_alloc{};
    platform::Unpoison(pages, size);
    module.constantData = static_cast<uint8_t*>(std::memcpy(pages, module.constants.data(), size));
}

void FreeConstants(ModuleRecord& module) {
    auto* const pages = reinterpret_cast<std::byte*>(std::exchange(module.constantData, nullptr));
    if (pages != nullptr) platform::FreeLowPages(pages, platform::LowPagesFor(module.constants.size()));
}

void PrepareToRun(ModuleRecord& module) {
    PlaceConstants(module);
    module.scriptHandles.assign(module.externalScripts.size(), kNoModule);
    module.boundProcedures.assign(module.externalProcedures.size(), -1);
    module.prepared.resize(module.procedures.size());
}

/// Runs a step that may raise, and gives its failure as a status.
template <class Step>
Error Attempt(Step step) {
    return ToError(ExportStatus(step));
}

Error WalkStorage(Instance& instance, const ModuleRecord& module, uint8_t* storage, WalkMode mode) {
    // A walk answers with the context's pending error, which must not be one left from before.
    ResetContextError(instance.context);
    return WalkVariables(instance.context, ScopeOf(module), module.variables, storage,
                         storage + module.descriptorAreaOffset(), mode);
}

/// Releasing cannot be refused: whatever a host routine reports meanwhile, the storage goes.
void FreeStorage(ModuleRecord& module, Instance& instance) {
    module.isBound = false;
    module.descriptorArea = nullptr;
    const HeapBlock<uint8_t> storage{std::exchange(module.storage, nullptr)};
    if (!storage) return;
    const ModuleLock lock{module};
    Attempt([&] { return WalkStorage(instance, module, storage.get(), WalkMode::Release); });
}

/// Takes a module that is no longer in the table, however far its loading got.
void FreeModule(std::unique_ptr<ModuleRecord> module, Instance& instance) {
    const CurrentInstanceScope current{instance};
    FreeStorage(*module, instance);
    UnlinkModule(instance, *module);
    FreeConstants(*module);
}

void Announce(Instance& instance, ModuleRecord& module, CallbackKind event) {
    const ModuleLock lock{module};
    const ModuleTable::Announcement announcement{instance.state<ModuleTable>(), module.handle};
    NotifyCallbacks(event, instance.context);
}

struct ModuleHolds {
    std::multiset<ModuleHandle> handles;
};

/// The slots of the host's own modules and the held ones, and of all that they have loaded, directly or not.
std::bitset<ModuleTable::kCapacity> ReachableSlots(const ModuleTable& table, const ModuleHolds* holds) {
    std::bitset<ModuleTable::kCapacity> reached;
    std::vector<const ModuleRecord*> waiting;
    const auto reach = [&](const ModuleRecord* module) {
        if (module == nullptr || reached[ModuleSlot(module->handle)]) return;
        reached[ModuleSlot(module->handle)] = true;
        waiting.push_back(module);
    };
    table.forEach([&](const ModuleRecord& module) {
        if (module.loadedByHost || (holds != nullptr && holds->handles.contains(module.handle))) reach(&module);
    });
    while (!waiting.empty()) {
        const ModuleRecord* module = waiting.back();
        waiting.pop_back();
        for (ModuleHandle script : module->scriptHandles) reach(table.find(script));
    }
    return reached;
}

void UnloadUnreachable(Instance& instance) {
    ModuleTable& table = instance.state<ModuleTable>();
    if (table.sweeping) return;
    const auto reached = ReachableSlots(table, instance.findState<ModuleHolds>());
    std::vector<ModuleHandle> unreachable;
    table.forEach([&](const ModuleRecord& module) {
        if (!reached[ModuleSlot(module.handle)]) unreachable.push_back(module.handle);
    });

    table.sweeping = true;
    for (ModuleHandle handle : unreachable) {
        // One that is running stays, and so does one that the host has claimed in a callback since.
        const ModuleRecord* module = table.find(handle);
        if (module != nullptr && !module->loadedByHost) Attempt([&] { return UnloadModule(instance, handle); });
    }
    table.sweeping = false;
}

}  // namespace

PathParts SplitModulePath(const char* path) {
    return path != nullptr ? SplitPath(path) : PathParts{.faults = PathParts::kBadDirectory};
}

Error ReadModuleFile(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle) {
    if (name.size() > kMaxModuleNameLength) return Error::BadFileName;
    const CurrentInstanceScope current{instance};
    ModuleTable& table = instance.state<ModuleTable>();
    auto module = std::make_unique<ModuleRecord>();
    module->name = name;
    const std::optional<ModuleHandle> reserved = table.reserve();
    if (!reserved) return Error::TooManyModules;
    module->handle = *reserved;

    const Error status = Attempt([&] {
        if (const Error error = ReadContents(instance, path, *module); Failed(error)) return error;
        PrepareToRun(*module);
        LinkModule(instance, *module);
        return Error::None;
    });
    if (Failed(status)) {
        table.remove(*reserved);
        FreeModule(std::move(module), instance);
        return status;
    }
    table.enter(std::move(module));
    handle = *reserved;
    return Error::None;
}

Error FindOrReadModule(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle) {
    const ModuleRecord* loaded = instance.state<ModuleTable>().findByName(name);
    if (loaded == nullptr) return ReadModuleFile(instance, path, name, handle);
    handle = loaded->handle;
    return Error::None;
}

Error BindModule(ModuleHandle handle, Instance& instance) {
    ModuleTable& table = instance.state<ModuleTable>();
    ModuleRecord* module = table.find(handle);
    if (module == nullptr) return Error::ModuleNotFound;
    if (std::exchange(module->isBound, true)) return Error::None;
    if (module->isObjectModule() || module->storageSize == 0) return Error::None;

    const CurrentInstanceScope current{instance};
    const Error status = Attempt([&] {
        const ModuleLock lock{*module};
        module->storage = AllocateLow(instance, module->storageSize);
        module->descriptorArea = module->storage + module->descriptorAreaOffset();
        return WalkStorage(instance, *module, module->storage, WalkMode::Initialise);
    });
    if (Failed(status)) FreeModule(table.remove(handle), instance);
    return status;
}

Error LoadModuleByName(Instance& instance, const char* path, std::string_view name, ModuleHandle& handle) {
    const CurrentInstanceScope current{instance};
    ModuleHandle found = kNoModule;
    if (const Error error = FindOrReadModule(instance, path, name, found); Failed(error)) return error;
    ModuleRecord& module = *instance.state<ModuleTable>().find(found);
    if (!module.isBound) {
        if (const Error error = BindModule(found, instance); Failed(error)) return error;
        Announce(instance, module, CallbackKind::ModuleLoaded);
    }
    handle = found;
    return Error::None;
}

Error LoadExternalScript(Instance& instance, const ModuleRecord& module, size_t scriptIndex, ModuleHandle& handle) {
    // The file system takes names as a host writes them, and the module spells the name as it spells its text.
    const std::string& written = module.externalScripts[scriptIndex];
    const std::optional<std::string> path = platform::ToHostPath(written, module.encoding);
    if (!path) {
        return FormatInstanceError(instance, Error::FileNotFound,
                                   {PathInMessage(platform::ToUtf8(written, module.encoding))},
                                   platform::ScriptEncoding::Utf8);
    }
    const PathParts parts = SplitPath(*path);
    if (parts.faults != 0) return Error::BadFileName;
    return LoadModuleByName(instance, path->c_str(), parts.name, handle);
}

void ReleaseModuleStorage(ModuleRecord& module, Instance& instance) {
    if (module.lockCount == 0 && module.storage != nullptr) FreeStorage(module, instance);
}

Error UnloadModule(Instance& instance, ModuleHandle handle) {
    ModuleTable& table = instance.state<ModuleTable>();
    ModuleRecord* module = table.find(handle);
    if (module == nullptr) return Error::ModuleNotFound;
    if (module->lockCount != 0) return Error::ModuleInUse;

    const CurrentInstanceScope current{instance};
    Announce(instance, *module, CallbackKind::ModuleUnloading);
    // A listener may have called into the module, and left that call suspended.
    if (module->lockCount != 0) return Error::ModuleInUse;

    std::unique_ptr<ModuleRecord> removed = table.remove(handle);
    DropModuleBreakpoints(instance, handle);
    table.forEach([&](ModuleRecord& other) {
        std::replace(other.scriptHandles.begin(), other.scriptHandles.end(), handle, kNoModule);
    });
    FreeModule(std::move(removed), instance);
    UnloadUnreachable(instance);
    return Error::None;
}

void HoldModule(Instance& instance, ModuleHandle handle) {
    instance.state<ModuleHolds>().handles.insert(handle);
}

void ReleaseModuleHold(Instance& instance, ModuleHandle handle) {
    auto& handles = instance.state<ModuleHolds>().handles;
    handles.erase(handles.find(handle));
    const ModuleRecord* module = instance.state<ModuleTable>().find(handle);
    if (module != nullptr && !module->loadedByHost && !handles.contains(handle)) UnloadUnreachable(instance);
}

void FreeAllModules(Instance& instance) {
    // Ending an instance must need no memory: one that never loaded a module has no table to make.
    ModuleTable* const found = instance.findState<ModuleTable>();
    if (found == nullptr) return;
    ModuleTable& table = *found;
    // A module's variables may hold other modules, and the sweep after their release would tell the host.
    const bool wasSweeping = std::exchange(table.sweeping, true);
    for (size_t slot = 0; slot < ModuleTable::kCapacity; ++slot) {
        if (const ModuleRecord* module = table.atSlot(slot)) FreeModule(table.remove(module->handle), instance);
    }
    table.sweeping = wasSweeping;
}

}  // namespace kx
