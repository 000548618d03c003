/*
 * Builds, merges and words the error records of a client, and answers a host that asks about the
 * last error. ErrorOfThread turns a thread's error into a record, and Overlay and Complete merge
 * two records with opposite precedence. KXGETERRORINFO copies the client's last record and fills
 * in a missing text through KXGETERRORTEXT. The text callback serves codes in a fixed order:
 * general text for internal codes, then the last record, then the host, then general text again.
 * Most exports first look for a remote client, and turn to a local one if there is none.
 */
#include "engine/host/error_records.h"

#include <kx/host_hooks.h>

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/module.h"
#include "engine/host/client.h"
#include "engine/host/host_messages.h"
#include "engine/host/link/remote_client.h"
#include "engine/host/storages.h"

namespace kx::host {

namespace {

/// The codes that tell a user nothing, because they pass between the engine and its host.
constexpr int16_t kInternalCodes[] = {
    -1001, -1100, -1003, -1004, -1005, -1020, -1021, -1022, -1028, -1051, -1053, -1070, -1071, -1072, 909,
    -1081, -1083, -1082, -1085, -1104, -1041, -1042, -1043, -1044, -1045, -1046, -1055, -1057, -2341, -2050,
    -2376, -2410, -2409, -2416, -2505, -2425, -1074, -1047, -2448, -2166, -2165, -2451, -2439, -1073, -1076,
    -1084, -1056, -1054, -2164, -1048, -2452, -1090, -2447, -2436, -2437, -2444, -2443, -2440, -2450, -2446,
    -2454, -2445, -2456, -2458, -2455, -2457, -2463, -2466, -2471, -2474, -2476, -2477, -2479, -2480, -2481,
    -2482, -2483, -2484, -2485, -2488, -2489, -2490, -2491, -9008, -2495, -2497, -2501, -2502, -2506, -2493,
    -2519, -2520, -2521, -2533, -2522, -2524, -2525, -2526, -2527, -2528, -2529, -2530, -2531, 441,   -2523,
    -2547, -2541, -2546, -2540, -2548, -2552, -2549, -2542, -2550, -2555, -2553, -2554, -2556, 51};

// The table is in no order, so it is searched from end to end and a code may be added anywhere.
bool IsInternalErrorCode(MOXSTATUS code) {
    return std::find(std::begin(kInternalCodes), std::end(kInternalCodes), code) != std::end(kInternalCodes);
}

/// The text of `kind`, which says no more than the number. It needs no memory, so it can always be given.
int16_t WriteGeneralText(char* buffer, int16_t size, Error kind, MOXSTATUS code) {
    const MessageArgument number[] = {code};
    // A size of zero or less must be ruled out before this, since the cast would turn a negative
    // one into a huge length. Both exports that lead here do so.
    const std::span<char> room{buffer, static_cast<size_t>(size)};
    return static_cast<int16_t>(
        FormatMessageInto(room, EngineText(TextIdOf(kind)), number, platform::ScriptEncoding::Utf8));
}

/// The host's own text for the code, if it has one.
int16_t WriteHostText(ClientRecord& client, MOXSTATUS code, char* buffer, int16_t size) {
    // The text starts out empty, so a host that has no window or does not answer leaves a length
    // of 0, and the caller falls back on the general text.
    KXERRORTEXTBLOCK question{.code = code};
    SendToHost(client, KXM_GETERRORTEXT, question);
    return static_cast<int16_t>(CopyTextBounded(buffer, size, FieldText(question.text), platform::kHostEncoding));
}

int16_t WriteTextForUnknownCode(MOXSTATUS code, char* buffer, int16_t size) {
    // This comes first, so that neither the record nor the host is consulted for a code that means
    // nothing to a user.
    if (IsInternalErrorCode(code)) return WriteGeneralText(buffer, size, Error::UnexpectedInternal, code);
    ClientRecord* client = ProcessClient();
    if (!client) return 0;
    // A text recorded with the same code is about this very failure, so it goes before what the
    // host says of the code in general.
    if (const ErrorRecord& last = client->errors.last; code == last.code && *last.text)
        return static_cast<int16_t>(CopyTextBounded(buffer, size, last.text, platform::kHostEncoding));

    // Asking may take memory that is not there; the general text takes none.
    const int16_t hosts = ExportValue<int16_t>(0, [&] { return WriteHostText(*client, code, buffer, size); });
    return hosts > 0 ? hosts : WriteGeneralText(buffer, size, Error::NoDescription, code);
}

}  // namespace

// The pointer leads into this object, so it shows later changes and must not outlive it. The four
// file errors share one record, and a record whose code is 0 counts as absent.
const ErrorRecord* ErrorRecords::behind(Error error) const {
    switch (error) {
        case Error::FileSystem:
        case Error::FileNotFound:
        case Error::CannotCreateOutput:
        case Error::CannotWriteOutput: return fileSystem.code ? &fileSystem : nullptr;
        case Error::UntrappedError: return detail.code ? &detail : nullptr;
        default: return nullptr;
    }
}

void SetErrorText(ErrorRecord& record, std::string_view text, platform::ScriptEncoding encoding) {
    // As the console shows the script's text, and cut at a whole character if it outgrows the field.
    const std::string shown = platform::ToConsoleText(text, encoding);
    SetField(record.text, shown, platform::kHostEncoding);
}

ErrorRecord ErrorOfThread(HMOX instance, HMOXTHREAD thread) {
    ErrorInfo info;
    // A failed query and a thread without an error both give the empty record, whose code is 0.
    if (MOXGETERRORINFO(thread, &info, sizeof info) != 0 || info.code == 0) return {};
    ErrorRecord record{.code = info.code, .line = info.line};
    const ModuleRecord* module =
        info.module ? Instance::fromHandle(instance)->state<ModuleTable>().find(info.module) : nullptr;
    // The text is still in the encoding of the module that raised it, hence the lookup; without a
    // known module it is read as UTF-8.
    SetErrorText(record, info.text ? info.text : "", module ? module->encoding : platform::ScriptEncoding::Utf8);
    if (info.module) {
        MOXGETPROCNAME(instance, info.module, info.procedure, record.procedure);
        MOXGETMODULENAME(instance, info.module, record.module);
        // Only the module's name is blanked; the line and the procedure stay.
        if (IsStorageName(record.module)) *record.module = '\0';
    }
    return record;
}

void Overlay(ErrorRecord& record, const ErrorRecord& over) {
    if (over.code) record.code = over.code;
    if (over.line) record.line = over.line;
    if (*over.procedure) SetField(record.procedure, over.procedure, platform::kNameEncoding);
    if (*over.module) SetField(record.module, over.module, platform::kHostEncoding);
    if (*over.text) SetField(record.text, over.text, platform::kHostEncoding);
}

void Complete(ErrorRecord& record, const ErrorRecord& from) {
    if (!record.code) record.code = from.code;
    if (!*record.text) SetField(record.text, from.text, platform::kHostEncoding);
    // Either name means the place is already known. Taking the rest from the other record could
    // join one module's name to a line of another, so even a line of 0 is then left alone.
    if (*record.procedure || *record.module) return;
    // Without a name the line alone places nothing, so it is replaced even when it is not 0.
    record.line = from.line;
    SetField(record.procedure, from.procedure, platform::kNameEncoding);
    SetField(record.module, from.module, platform::kHostEncoding);
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

MOXSTATUS entries::KXGETERRORINFO(HKXCLIENT handle, ErrorRecord* error) {
    if (!error) return ToStatus(Error::HostBadArgument);
    if (const auto remote = FindRemoteClient(handle)) return remote->getErrorInfo(*error);
    // This code stands if the function below never runs; otherwise the copied record overwrites
    // it.
    error->code = ToStatus(Error::HostBadArgument);
    return ExportOnClient(handle, [&](ClientRecord& client) {
        ErrorRecord& last = client.errors.last;
        // The text is kept in the client's record, so it is made at most once for an error unless
        // it comes out empty.
        if (!*last.text) ::KXGETERRORTEXT(handle, last.code, last.text, sizeof last.text);
        *error = last;
    });
}

MOXSTATUS entries::KXRESETERRORINFO(HKXCLIENT handle) {
    if (const auto remote = FindRemoteClient(handle))
        return remote->call<served::ResetErrorInfo>().value_or(KX_NO_CLIENT);
    // All three records go, so an old file or detail error cannot be taken for the cause of a
    // later one. The reported mark goes with them.
    return ExportOnClient(handle, [](ClientRecord& client) { client.errors = {}; });
}

int16_t entries::KXGETERRORTEXT(HKXCLIENT handle, MOXSTATUS code, char* buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    if (const ClientRecord* client = ClientMeant(handle)) {
        // The call gets a copy to point at, so the general text below still names the code that
        // was asked for.
        MOXSTATUS number = code;
        // The record's text, which this fills, is UTF-8; so is every other text of the library's.
        if (const int16_t length =
                CopyInstanceErrorText(client->instance, &number, buffer, size, MessageReading::Shown);
            length > 0)
            return length;
    }
    // Reached without a client, or when the instance gives no text, so a valid buffer still gets
    // the general text.
    return WriteGeneralText(buffer, size, Error::NoDescription, code);
}

void kx::host::entries::_KXERRORHASBEENREPORTED(HKXCLIENT handle) {
    if (const auto remote = FindRemoteClient(handle)) remote->notify<served::MarkErrorReported>();
    ExportOnClient(handle, [](ClientRecord& client) { client.errors.last.reported = 1; });
}

int16_t kx::host::entries::_KXERRORTEXTCALLBACK(MOXSTATUS code, char* buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    return WriteTextForUnknownCode(code, buffer, size);
}
