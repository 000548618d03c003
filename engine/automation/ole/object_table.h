// The numbers of the members that late-bound calls have asked for lately: `instance.state<OleObjectTable>()`.
// They are kept by the object's address, so they must be forgotten before another object can come to lie there.
#pragma once

#include <kx/automation.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kx::automation {

class OleObjectTable {
public:
    std::optional<DISPID> lookUp(void* object, std::string_view name);
    void store(void* object, std::string_view name, DISPID id);

    /// Counts the references that scripts add. The one that an object arrives with is not among them, so the count
    /// reaches 0 no later than they let go of it.
    void noteAddRef(void* object);
    void noteRelease(void* object);
    void ForgetOleObject(void* object);

private:
    static constexpr size_t kRows = 20;

    struct OleObjectEntry {
        void* object = nullptr;  ///< Null in a free row.
        uint64_t stamp = 0;
        uint32_t references = 0;
    };
    struct DispIdCacheEntry {
        void* object = nullptr;
        uint64_t stamp = 0;
        std::string name;
        DISPID id = 0;
    };

    OleObjectEntry* FindOleObjectEntry(void* object, bool create);

    std::array<OleObjectEntry, kRows> objects_;
    std::array<DispIdCacheEntry, kRows> members_;
};

}  // namespace kx::automation
