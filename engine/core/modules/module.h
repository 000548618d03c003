// A loaded module: its verified contents, what the loader bound them to, and the instance's table
// of modules. Everything was read and checked at load, so every index in a module may be trusted.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/modules/module_format.h"

namespace kx {

class Instance;
struct ProcRecord;
/// The interpreter's own form of a procedure. It lives as long as its module.
struct PreparedProcedure;

/// The table slot in the high word, the load counter (never 0) in the low word.
using ModuleHandle = uint32_t;
inline constexpr ModuleHandle kNoModule = 0xFFFFFFFF;

constexpr size_t ModuleSlot(ModuleHandle handle) {
    return handle >> 16;
}

inline constexpr size_t kMaxModuleNameLength = 40;

/// The variable of the instance that a Global declaration stands for. A Global never moves and is
/// not freed while a loaded module declares it.
struct BoundGlobal {
    uint16_t index = 0;          ///< in the instance's table of Globals
    uint8_t* address = nullptr;  ///< in low memory
};

struct ModuleRecord : ModuleContents {
    std::string name;  ///< the file's name without directory and extension
    ModuleHandle handle = kNoModule;
    uint16_t classNumber = 0;  ///< the instance's number of the class an object module implements

    /// Set by MOXLOAD. The sweep after an unload keeps only what such modules can reach.
    bool loadedByHost = false;
    /// BindModule has dealt with it, and its storage has not been released since.
    bool isBound = false;
    /// Active calls and runs; the module cannot be unloaded while there are any.
    int lockCount = 0;

    // In low memory; null when the size is 0. An object module has its storage in each object.
    uint8_t* constantData = nullptr;
    uint8_t* storage = nullptr;
    uint8_t* descriptorArea = nullptr;

    std::vector<uint16_t> classMap;         ///< file class number -> the instance's; 0 -> 0
    std::vector<intptr_t> libraryHandles;   ///< for each of `libraries`
    std::vector<void*> importAddresses;     ///< for each of `imports`
    std::vector<BoundGlobal> boundGlobals;  ///< for each of `globals`; BindModuleGlobals fills it
    /// For each of `externalReferences`. Shared, so that unregistering a routine cannot free it.
    std::vector<std::shared_ptr<ProcRecord>> externalRoutines;

    // Kept up by the interpreter.
    std::vector<ModuleHandle> scriptHandles;                   ///< for each of `externalScripts`, or kNoModule
    std::vector<int16_t> boundProcedures;                      ///< for each of `externalProcedures`, or -1
    std::vector<std::shared_ptr<PreparedProcedure>> prepared;  ///< for each of `procedures`

    bool isObjectModule() const { return fileClassNumber != 0; }

    /// The instance's number for a class number of the file; 0 if the file lists no such class.
    uint16_t mapClass(uint16_t fileNumber) const {
        return fileNumber < classMap.size() ? classMap[fileNumber] : uint16_t{0};
    }
    /// `type` with the instance's class number if it is an object type, else unchanged.
    TypeHandle mapType(TypeHandle type) const;

    /// The index of the procedure of that name, ignoring case.
    std::optional<uint16_t> findProcedure(std::string_view procedureName) const;
};

/// Keeps a module from being unloaded.
class ModuleLock {
public:
    explicit ModuleLock(ModuleRecord& module) : module_(module) { ++module_.lockCount; }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
    ~ModuleLock() { --module_.lockCount; }

private:
    ModuleRecord& module_;
};

/// The loaded modules of an instance: `instance.state<ModuleTable>()`.
class ModuleTable {
public:
    static constexpr size_t kCapacity = 255;

    /// Makes a module the announced one while the host is called on its behalf.
    class Announcement {
    public:
        Announcement(ModuleTable& table, ModuleHandle handle)
            : table_(table), previous_(std::exchange(table.announced, handle)) {}
        Announcement(const Announcement&) = delete;
        Announcement& operator=(const Announcement&) = delete;
        ~Announcement() { table_.announced = previous_; }

    private:
        ModuleTable& table_;
        ModuleHandle previous_;
    };

    /// The module in that slot; null if the slot is empty or beyond the table.
    ModuleRecord* atSlot(size_t slot) const { return slot < kCapacity ? slots_[slot].get() : nullptr; }
    /// The module with exactly this handle; null if it was unloaded or never existed.
    ModuleRecord* find(ModuleHandle handle) const {
        ModuleRecord* module = atSlot(ModuleSlot(handle));
        return module && module->handle == handle ? module : nullptr;
    }
    /// The first module of that name, ignoring case.
    ModuleRecord* findByName(std::string_view name) const;

    /// Calls `visit(ModuleRecord&)` for each module, in slot order.
    template <class Visitor>
    void forEach(Visitor visit) const {
        for (const auto& slot : slots_) {
            if (slot) visit(*slot);
        }
    }

    /// Sets the first free slot aside and makes a handle for it; nothing if the table is full.
    /// Loading calls the host, which may load too: the slot stays ours until `enter` or `remove`.
    std::optional<ModuleHandle> reserve();
    void enter(std::unique_ptr<ModuleRecord> module);
    /// Empties the handle's slot and gives up what it held.
    std::unique_ptr<ModuleRecord> remove(ModuleHandle handle);

    /// The module whose loading or unloading the host is being told of, or kNoModule.
    ModuleHandle announced = kNoModule;
    /// Whether the sweep that follows an unload is under way.
    bool sweeping = false;

private:
    std::array<std::unique_ptr<ModuleRecord>, kCapacity> slots_;
    std::array<bool, kCapacity> taken_{};
    uint16_t loadCounter_ = 0;
};

}  // namespace kx
