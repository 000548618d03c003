// Holding automation objects, and reading their outcomes.
#pragma once

#include <kx/automation.h>

#include <utility>

namespace kx::automation {

/// Every interface begins like IUnknown.
inline const IUnknownTable& UnknownTableOf(const void* object) {
    return *static_cast<const IUnknown*>(object)->table;
}

inline uint32_t AddReference(void* object) {
    return object ? UnknownTableOf(object).addRef(object) : 0;
}

inline uint32_t ReleaseReference(void* object) {
    return object ? UnknownTableOf(object).release(object) : 0;
}

/// Owns one reference on an object, or is null.
template <class Interface>
class Reference {
public:
    Reference() = default;
    Reference(Reference&& other) noexcept : object_{other.release()} {}
    Reference& operator=(Reference other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Reference() { ReleaseReference(object_); }

    /// Takes over a reference that the caller has.
    static Reference adopt(void* object) {
        Reference reference;
        reference.object_ = static_cast<Interface*>(object);
        return reference;
    }
    static Reference share(void* object) {
        AddReference(object);
        return adopt(object);
    }

    explicit operator bool() const { return object_ != nullptr; }
    Interface* get() const { return object_; }
    [[nodiscard]] Interface* release() { return std::exchange(object_, nullptr); }

    /// Lets go, and gives the place for a call to store the next object in.
    Interface** receive() {
        *this = {};
        return &object_;
    }

private:
    Interface* object_ = nullptr;
};

/// Calls a function of an object's table: `Call(object, &IDispatchTable::invoke, ...)`.
template <class Interface, class Function, class... Arguments>
auto Call(Interface* object, Function function, Arguments&&... arguments) {
    return (object->table->*function)(object, std::forward<Arguments>(arguments)...);
}

/// An outcome without the bits that servers may use as they like.
constexpr HRESULT Masked(HRESULT outcome) {
    constexpr uint32_t kMeaningfulBits = 0x800FFFFF;
    return static_cast<HRESULT>(static_cast<uint32_t>(outcome) & kMeaningfulBits);
}

/// Whether two failures are of one family, such as the DISP_E_ one.
constexpr bool IsSameFamily(HRESULT outcome, HRESULT example) {
    return Masked(outcome) >> 16 == example >> 16;
}

/// Success means an object: one that claims it without giving any has failed.
template <class Interface>
HRESULT Query(void* object, const GUID& interfaceId, Reference<Interface>& result) {
    void* found = nullptr;
    const HRESULT outcome = Masked(UnknownTableOf(object).queryInterface(object, &interfaceId, &found));
    if (outcome < 0) return outcome;
    result = Reference<Interface>::adopt(found);
    return found ? S_OK : E_NOINTERFACE;
}

}  // namespace kx::automation
