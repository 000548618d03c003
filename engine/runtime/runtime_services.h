// The runtime library's share of what the core asks of the layers above it. The library entry adds the rest.
#pragma once

#include "engine/core/instance/services.h"

namespace kx::runtime {

// Implements part of Services by forwarding, with no data members, so an object of it carries
// nothing that has to be set up before a call.
class RuntimeServices : public Services {
public:
    void startLibrary() override;
    void closeAllFiles(Instance& instance) override;

    // The three builtin lists are handed out as spans, which are views: the caller does not own
    // the elements.
    std::span<const BuiltinThunk> builtinHandlers() override;
    std::span<const bool> builtinsTakingLentText() override;
    std::span<const BuiltinReach> builtinReaches() override;

    std::optional<double> parseDateText(std::string_view text, bool fixedOrder) override;
    std::string dateText(double serial) override;
    void setDateOrder(bool yearFirst, bool monthBeforeDay) override;
    // Runs the same reading as startLibrary, for use at any later time.
    void readInternationalSettings() override;

    void getBytes(moxThread& thread, int16_t channel, std::span<char> bytes) override;
    void getString(moxThread& thread, int16_t channel, StringDescr& target, uint16_t flags) override;
    void getVariant(moxThread& thread, int16_t channel, Variant& target) override;
    void endGet(moxThread& thread, int16_t channel) override;
    void putBytes(moxThread& thread, int16_t channel, std::span<const char> bytes) override;
    void putString(moxThread& thread, int16_t channel, const StringDescr& source, uint16_t flags) override;
    void putVariant(moxThread& thread, int16_t channel, const Variant& source) override;
    void endPut(moxThread& thread, int16_t channel) override;

protected:
    // Being protected, it keeps outside code from declaring a plain RuntimeServices or deleting
    // one through a pointer to this class.
    ~RuntimeServices() = default;
};

}  // namespace kx::runtime
