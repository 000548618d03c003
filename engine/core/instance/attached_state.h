// Lets any layer keep its own state on an object of a lower one, without the lower one knowing its type.
// There is one object of each type, made on first use.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace kx {

class AttachedState {
public:
    AttachedState() = default;
    AttachedState(const AttachedState&) = delete;
    AttachedState& operator=(const AttachedState&) = delete;
    ~AttachedState() { clear(); }

    /// The State, or null while nobody has asked for it.
    template <class State>
    State* find() const {
        const size_t slot = slotOf<State>();
        return slot < slots_.size() ? static_cast<State*>(slots_[slot]) : nullptr;
    }

    /// The State, constructed from `owner` if it takes one.
    template <class State, class Owner>
    State& get(Owner& owner) {
        if (State* state = find<State>()) [[likely]] {
            return *state;
        }
        State* state;
        if constexpr (std::is_constructible_v<State, Owner&> && !std::is_aggregate_v<State>) {
            state = new State(owner);
        } else {
            state = new State();
        }
        adopt(slotOf<State>(), Owned{state, [](void* owned) { delete static_cast<State*>(owned); }});
        return *state;
    }

    /// Destroys them all, newest first: one that used another in its constructor may do so in its destructor.
    void clear();

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;

    template <class State>
    static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }
    static size_t nextSlot();
    void adopt(size_t slot, Owned state);

    std::vector<void*> slots_;
    std::vector<Owned> owned_;
};

}  // namespace kx
