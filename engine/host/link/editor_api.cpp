// The calls of <kx/editor.h> that take either kind of client handle: each is a served call, made here or in the host.
#include "engine/core/exports/entries.h"
#include "engine/host/link/remote_client.h"

namespace kx::host {

namespace {

/// Nothing when there is no such client, or no longer.
template <auto Function, class... Arguments>
std::optional<ResultOf<Function>> Call(HKXCLIENT handle, const Arguments&... arguments) noexcept {
    // The table of remote clients is asked first, since a handle found there stands for no
    // ClientRecord in this process. The shared pointer keeps that client alive until its call
    // returns, even if the editor disconnects while a request is being delivered in the middle of
    // it.
    if (const auto remote = FindRemoteClient(handle)) return remote->call<Function>(arguments...);
    // The result leaves the lambda through this optional, because ExportOnClient itself returns
    // only a status. It stays empty when the body did not run to its end.
    std::optional<ResultOf<Function>> result;
    ExportOnClient(handle, [&](ClientRecord& client) { result = Function(client, arguments...); });
    return result;
}

// Makes a call whose result nobody waits for. For a client in this process, true means that
// Function has run; for a remote one it means only that the notice was sent and the channel is
// still open, so the host may not have acted yet.
template <auto Function, class... Arguments>
bool Notify(HKXCLIENT handle, const Arguments&... arguments) noexcept {
    if (const auto remote = FindRemoteClient(handle)) return remote->notify<Function>(arguments...);
    return ExportOnClient(handle, [&](ClientRecord& client) { Function(client, arguments...); }) == 0;
}

// Fetch asks this after Call came back empty. A handle that is still in the table belongs to a
// remote client whose host gave no usable answer; anything else is reported as a bad handle.
MOXSTATUS StatusOfNoAnswer(HKXCLIENT handle) {
    return FindRemoteClient(handle) ? KX_NO_CLIENT : KX_BAD_ARGUMENT;
}

/// For a call whose outcome is a status and, after a success, a value.
template <auto Function, class Value, class... Arguments>
MOXSTATUS Fetch(HKXCLIENT handle, Value* value, const Arguments&... arguments) noexcept {
    if (!value) return KX_BAD_ARGUMENT;
    auto outcome = Call<Function>(handle, arguments...);
    if (!outcome) return StatusOfNoAnswer(handle);
    // After a failure the caller's value keeps what it held, so a value that was only partly
    // filled in does not get out.
    if (outcome->status == 0) *value = std::move(outcome->value);
    return outcome->status;
}

// The record goes out as the caller's default and comes back as the host left it. It is
// overwritten whatever the returned answer is; only a missing answer leaves it alone. A null
// record makes no call and gives 0, just as a missing client does.
template <auto Function, class Record>
intptr_t Adjust(HKXCLIENT handle, Record* record) noexcept {
    const auto outcome = record ? Call<Function>(handle, *record) : std::nullopt;
    if (!outcome) return 0;
    *record = outcome->value;
    return outcome->status;
}

// The buffer holds the default path on entry and the host's choice on return. A size below 2
// leaves no room for a character and its terminator, so nothing is asked.
void AdjustPath(HKXCLIENT handle, uint16_t code, char* buffer, int16_t size) noexcept {
    if (!buffer || size < 2) return;
    ExportStatus([&] {
        // At most size - 1 characters are read, so a buffer without a terminator is not read past
        // its end. The string is built inside ExportStatus because its allocation may throw and
        // this function is noexcept.
        const auto path = Call<served::AdjustPath>(handle, code, std::string{buffer, strnlen(buffer, size - 1)});
        // A path that would not fit whole is dropped rather than cut. With a size of 10, a path of
        // 9 characters is copied with its terminator, while one of 10 leaves the default in place.
        if (path && std::ssize(*path) < size) CopyTextBounded(buffer, size, *path, platform::kHostEncoding);
    });
}

// Copies the caller's name and steps into strings and vectors that can be encoded for the link.
// Null steps are accepted only with a count of 0. It throws, so it has to run inside the fetch
// that ExportViews wraps in ExportStatus.
VariablePath OwnedPath(const KXVARIABLEPATH& path) {
    if (!path.name || (!path.steps && path.stepCount > 0)) throw RaisedError{Error::HostBadArgument};
    return {path.scope, path.name, {path.steps, path.steps + path.stepCount}};
}

/// The boundary of a call that fetches variables and then shows them to `each`.
template <class FetchAll>
MOXSTATUS ExportViews(KXVARIABLEPROC each, intptr_t data, FetchAll fetch) noexcept {
    if (!each) return KX_BAD_ARGUMENT;
    VariableViews views;
    // Everything is fetched before the first callback, so a failure shows no variables at all
    // instead of some of them.
    if (const MOXSTATUS status = ExportStatus([&] { return fetch(views); })) return status;
    for (const VariableView& view : views) {
        // The name, bounds and text point into the view, which lives only as long as this
        // function. A callback that wants to keep them must copy them.
        const KXVARIABLE variable{.status = view.status,
                                  .name = view.name.c_str(),
                                  .type = view.type,
                                  .scope = view.scope,
                                  .included = view.included,
                                  .childCount = view.childCount,
                                  .dimensionCount = static_cast<uint16_t>(view.bounds.size()),
                                  .bounds = view.bounds.data(),
                                  .variantType = view.variantType,
                                  .number = view.number,
                                  .text = view.text.c_str(),
                                  .textLength = static_cast<uint16_t>(view.text.size()),
                                  .wholeLength = view.wholeLength};
        each(data, &variable);
    }
    return 0;
}

}  // namespace

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

int16_t kx::host::entries::_KXSETEDITORHWND(HKXCLIENT client, uintptr_t window) {
    return Notify<served::SetWindow>(client, window) ? 0 : -1;
}

// A client that cannot be reached counts as not alive, so there is no separate error value.
int16_t kx::host::entries::_ISKXCLIENTALIVE(HKXCLIENT client) {
    return Call<served::IsAlive>(client).value_or(0);
}

HKXWINDOW kx::host::entries::_KXGETCLIENTHWND(HKXCLIENT client) {
    return Call<served::GetWindow>(client).value_or(0);
}

void kx::host::entries::_KXGETCLIENTTITLE(HKXCLIENT client, char* buffer, int16_t size) {
    if (!buffer || size <= 0) return;
    if (const auto title = Call<served::GetTitle>(client))
        CopyTextBounded(buffer, size, *title, platform::kHostEncoding);
}

void kx::host::entries::_KXRAISECLIENT(HKXCLIENT client) {
    Notify<served::Raise>(client);
}

void kx::host::entries::_KXPLACECLIENTBEHIND(HKXCLIENT client) {
    Notify<served::PlaceBehindEditor>(client);
}

intptr_t kx::host::entries::_KXGETCLIENTFONT(HKXCLIENT client, KXFONT* font) {
    const intptr_t answer = Adjust<served::AdjustFont>(client, font);
    // The face may come back filled to its last byte, by the host or over the link, so it is
    // terminated here, whether or not there was an answer.
    if (font) font->face[sizeof font->face - 1] = '\0';
    return answer;
}

intptr_t kx::host::entries::_KXGETEDITORPLACEMENT(HKXCLIENT client, KXPLACEMENT* placement) {
    return Adjust<served::AdjustPlacement>(client, placement);
}

void kx::host::entries::_KXGETHELPFILENAME(HKXCLIENT client, char* buffer, int16_t size) {
    AdjustPath(client, KXM_GETHELPFILE, buffer, size);
}

void kx::host::entries::_KXGETINIFILENAME(HKXCLIENT client, char* buffer, int16_t size) {
    AdjustPath(client, KXM_GETINIFILE, buffer, size);
}

void kx::host::entries::_KXGETCURRENTDIR(HKXCLIENT client, char* buffer, int16_t size) {
    AdjustPath(client, KXM_GETCURRENTDIR, buffer, size);
}

int16_t kx::host::entries::_KXRUN(HKXCLIENT client, const char* path, const char* arguments, uint32_t flags) {
    // Null arguments mean none, but a null path is refused, since neither may reach the
    // std::string parameters of PostRun. An absent client and a refused run both give -1.
    return path ? Call<served::PostRun>(client, path, arguments ? arguments : "", flags).value_or(-1) : -1;
}

int16_t kx::host::entries::_KXSTOP(HKXCLIENT client) {
    // Gives 1 when the request went out and 0 when it did not, unlike _KXSETEDITORHWND, where 0 is
    // success.
    return Notify<served::PostStop>(client);
}

MOXSTATUS kx::host::entries::_KXGETCURRENTTHREAD(HKXCLIENT client, KXTHREADID* thread) {
    return Fetch<served::GetCurrentThread>(client, thread);
}

MOXSTATUS kx::host::entries::_KXGETTHREADINFO(HKXCLIENT client, KXTHREADID thread, KXTHREADINFO* info) {
    return Fetch<served::GetThreadInfo>(client, info, thread);
}

MOXSTATUS kx::host::entries::_KXFINDMODULE(HKXCLIENT client, const char* name, HMOXMODULE* module) {
    return name ? Fetch<served::FindModule>(client, module, name) : MOXSTATUS{KX_BAD_ARGUMENT};
}

MOXSTATUS kx::host::entries::_KXGETMODULENAME(HKXCLIENT client, HMOXMODULE module, char* name) {
    std::string text;
    // A null name is passed on as a null value, so that Fetch refuses it before any call and the
    // copy below is skipped. The caller's buffer must have room for MOX_NAME_SIZE characters.
    const MOXSTATUS status = Fetch<served::GetModuleName>(client, name ? &text : nullptr, module);
    if (status == 0) CopyTextBounded(name, MOX_NAME_SIZE, text, platform::kHostEncoding);
    return status;
}

MOXSTATUS kx::host::entries::_KXGETBREAKPOINT(HKXCLIENT client, int16_t slot, BreakpointLocation* location) {
    return Fetch<served::GetBreakpoint>(client, location, slot);
}

MOXSTATUS kx::host::entries::_KXLISTVARIABLES(HKXCLIENT client, uint16_t scopes, KXVARIABLEPROC each, intptr_t data) {
    return ExportViews(each, data,
                       [&](VariableViews& views) { return Fetch<served::ListScopes>(client, &views, scopes); });
}

MOXSTATUS kx::host::entries::_KXLISTCHILDREN(HKXCLIENT client, const KXVARIABLEPATH* path, KXVARIABLEPROC each,
                                             intptr_t data) {
    if (!path) return KX_BAD_ARGUMENT;
    return ExportViews(each, data, [&](VariableViews& views) {
        // OwnedPath is evaluated here, before Fetch is entered. A bad path therefore raises into
        // the ExportStatus of ExportViews and not inside the noexcept Fetch.
        return Fetch<served::ListChildren>(client, &views, OwnedPath(*path));
    });
}

MOXSTATUS kx::host::entries::_KXGETVALUES(HKXCLIENT client, const KXVARIABLEPATH* paths, uint16_t count,
                                          KXVARIABLEPROC each, intptr_t data) {
    if (!paths && count > 0) return KX_BAD_ARGUMENT;
    // So that a reply fits into a frame, however long its texts.
    constexpr size_t kMostAtOnce = 4096;
    // The paths go out in batches and the results are joined in order. A count of 10000 makes
    // three calls, with 4096, 4096 and 1808 paths. If one batch fails, its status ends the whole
    // call and no variable is shown, not even from the batches before it.
    return ExportViews(each, data, [&](VariableViews& views) -> MOXSTATUS {
        for (size_t next = 0; next < count;) {
            std::vector<VariablePath> batch;
            while (next < count && batch.size() < kMostAtOnce) batch.push_back(OwnedPath(paths[next++]));
            VariableViews values;
            if (const MOXSTATUS status = Fetch<served::GetValues>(client, &values, batch)) return status;
            // Callers match results to paths by position, so each batch must add exactly as many
            // views as it had paths. Missing ones are filled up with UnknownGlobal and surplus
            // ones dropped; otherwise the results of later batches would shift.
            values.resize(batch.size(), {.status = ToStatus(Error::UnknownGlobal)});
            views.insert(views.end(), std::move_iterator{values.begin()}, std::move_iterator{values.end()});
        }
        return 0;
    });
}
