/*
 * Adapts the core's service calls to the runtime library's free functions, so that dates, files
 * and builtins are reached through the Services interface. The overrides keep no state of their
 * own: what lasts between calls lies behind those functions, as the date settings behind Intl()
 * do, or in the thread and instance passed in. The little work done here is fitting arguments,
 * such as a flag to an enumerator or a descriptor to its text.
 */
#include "engine/runtime/runtime_services.h"

#include "engine/core/instance/thread.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/builtin_handlers.h"
#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/files/file_channel.h"
#include "engine/runtime/files/record_io.h"
#include "engine/runtime/format/date_mask.h"

namespace kx::runtime {

void RuntimeServices::startLibrary() {
    ReadIntlSettings();
}

void RuntimeServices::closeAllFiles(Instance& instance) {
    CloseAllFiles(instance);
}

std::span<const BuiltinThunk> RuntimeServices::builtinHandlers() {
    return BuiltinHandlers();
}

std::span<const bool> RuntimeServices::builtinsTakingLentText() {
    return BuiltinsTakingLentText();
}

std::span<const BuiltinReach> RuntimeServices::builtinReaches() {
    return BuiltinReaches();
}

// The flag picks between a fixed order and the one in the settings. An empty result passes
// straight through, so a caller must test it before using the number.
std::optional<double> RuntimeServices::parseDateText(std::string_view text, bool fixedOrder) {
    return ParseDateText(text, fixedOrder ? DateTextOrder::Fixed : DateTextOrder::BySettings);
}

std::string RuntimeServices::dateText(double serial) {
    return FormatDefault(serial);
}

// Only the two order fields change; the other settings stay as they were.
void RuntimeServices::setDateOrder(bool yearFirst, bool monthBeforeDay) {
    Intl().yearFirst = yearFirst;
    Intl().monthBeforeDay = monthBeforeDay;
}

void RuntimeServices::readInternationalSettings() {
    ReadIntlSettings();
}

void RuntimeServices::getBytes(moxThread& thread, int16_t channel, std::span<char> bytes) {
    GetBytes(thread, channel, bytes);
}

void RuntimeServices::getString(moxThread& thread, int16_t channel, StringDescr& target, uint16_t flags) {
    GetString(thread, channel, target, flags);
}

void RuntimeServices::getVariant(moxThread& thread, int16_t channel, Variant& target) {
    GetVariant(thread, channel, target);
}

void RuntimeServices::endGet(moxThread& thread, int16_t channel) {
    EndGet(thread, channel);
}

void RuntimeServices::putBytes(moxThread& thread, int16_t channel, std::span<const char> bytes) {
    PutBytes(thread, channel, {bytes.data(), bytes.size()});
}

// Just the text of the descriptor goes on, whereas getString passes the descriptor itself, as the
// target to be filled.
void RuntimeServices::putString(moxThread& thread, int16_t channel, const StringDescr& source, uint16_t flags) {
    PutString(thread, channel, TextOf(source), flags);
}

void RuntimeServices::putVariant(moxThread& thread, int16_t channel, const Variant& source) {
    PutVariant(thread, channel, source);
}

void RuntimeServices::endPut(moxThread& thread, int16_t channel) {
    EndPut(thread, channel);
}

}  // namespace kx::runtime
