// The boundary of each entry of the host-product API: the entry calls its body and gives the entry's failure for
// anything that the body throws, lack of memory above all. Every entry of the table, and of windows and storages, is
// defined here and only here, and only so, which is what keeps every exception inside the library, whatever an entry's
// body does before it reaches a boundary of its own.
#include "engine/core/values/error_sink.h"
#include "engine/host/entries.h"

using namespace kx;
using namespace kx::host;

namespace {

/// What the calls that compile or run, or that say only yes or no, give when they fail.
constexpr int16_t kNo = 0;
/// What KXRUNSTATE says of a client that cannot be asked, as of one that is not there.
constexpr int16_t kStoppedState = KXRS_STOPPED;

// Result is deduced from the body and from the failure value, and the two must agree exactly. That
// is why callers write int16_t{0} or a typed constant: a bare 0 is an int and would not compile
// beside a body that returns int16_t. The arguments have a pack of their own, so they may still
// convert to the body's parameter types.
template <class Result, class... Parameters, class... Arguments>
Result Enter(Result (*body)(Parameters...), Result failure, Arguments... arguments) noexcept {
    try {
        return body(arguments...);
    } catch (...) {
        // The exception ends here and leaves no trace but this value, so it has to be one that the
        // host already takes for failure.
        return failure;
    }
}

// Chosen for bodies that return void, where the form above cannot be deduced. The host is not told
// of a failure.
template <class... Parameters, class... Arguments>
void Enter(void (*body)(Parameters...), Arguments... arguments) noexcept {
    try {
        body(arguments...);
    } catch (...) {
    }
}

/// For the entries that return a status: the status of what was thrown, 7 for lack of memory.
template <class... Parameters, class... Arguments>
MOXSTATUS EnterForStatus(MOXSTATUS (*body)(Parameters...), Arguments... arguments) noexcept {
    // Fits only entries whose result is a status. In one that answers yes or no, the 7 for lack of
    // memory would be read as yes.
    try {
        return body(arguments...);
    } catch (...) {
        // Has to be called inside the handler, because the exception is current only there.
        return ToStatus(CurrentExceptionAsError());
    }
}

}  // namespace

// The qualifier entries:: is essential in each of these definitions: the bare name would mean the
// entry itself, which would then call itself without end. The boundary does not write *client, so
// after a failure the host should go by the status.
MOXSTATUS KXINITIATE(HKXWINDOW window, intptr_t reserved, KXSTATEMENTPROC onStatement, MOXUSERIOPROC console,
                     KXPUMPPROC pump, HKXCLIENT* client) noexcept {
    return EnterForStatus(entries::KXINITIATE, window, reserved, onStatement, console, pump, client);
}

// The 0 for an exception is the same that the body gives when a remote client does not answer, so
// a host handles both in one way.
int16_t KXCOMPILE(HKXCLIENT client, const char* path, uint32_t options) noexcept {
    return Enter(entries::KXCOMPILE, kNo, client, path, options);
}

MOXSTATUS KXEDIT(HKXCLIENT client, const char* path) noexcept {
    return EnterForStatus(entries::KXEDIT, client, path);
}

int16_t KXRUN(HKXCLIENT client, const char* path, const char* arguments, int16_t reserved, uint16_t flags) noexcept {
    return Enter(entries::KXRUN, kNo, client, path, arguments, reserved, flags);
}

MOXSTATUS KXTERMINATE(HKXCLIENT client, int16_t keepEditor) noexcept {
    return EnterForStatus(entries::KXTERMINATE, client, keepEditor);
}

MOXSTATUS KXGETCLIENTINSTANCEDATA(HKXCLIENT client, intptr_t* data) noexcept {
    return EnterForStatus(entries::KXGETCLIENTINSTANCEDATA, client, data);
}

MOXSTATUS KXSETCLIENTINSTANCEDATA(HKXCLIENT client, intptr_t data) noexcept {
    return EnterForStatus(entries::KXSETCLIENTINSTANCEDATA, client, data);
}

// The unused parameter is handed on as well, since the body's type is derived from the entry's and
// has the same parameters.
MOXSTATUS KXREGISTERCONST(HKXCLIENT client, const char* name, MOXTYPE type, uint16_t unused,
                          const void* value) noexcept {
    return EnterForStatus(entries::KXREGISTERCONST, client, name, type, unused, value);
}

MOXSTATUS KXREGISTERCONSTS(HKXCLIENT client, const KXVALUEENTRY* table, int16_t* count) noexcept {
    return EnterForStatus(entries::KXREGISTERCONSTS, client, table, count);
}

MOXSTATUS KXREGISTERPROC(HKXCLIENT client, uint16_t flags, const char* name, int16_t parameterCount,
                         const MOXTYPE* types, const char* library, int16_t ordinal) noexcept {
    return EnterForStatus(entries::KXREGISTERPROC, client, flags, name, parameterCount, types, library, ordinal);
}

MOXSTATUS KXREGISTERPROCS(HKXCLIENT client, const KXPROCENTRY* table, int16_t* count) noexcept {
    return EnterForStatus(entries::KXREGISTERPROCS, client, table, count);
}

MOXSTATUS KXREGISTERVAR(HKXCLIENT client, const char* name, MOXTYPE type, uint16_t flags, const void* value) noexcept {
    return EnterForStatus(entries::KXREGISTERVAR, client, name, type, flags, value);
}

MOXSTATUS KXREGISTERVARS(HKXCLIENT client, const KXVALUEENTRY* table, int16_t* count) noexcept {
    return EnterForStatus(entries::KXREGISTERVARS, client, table, count);
}

// The body returns void, so signal is its first argument and not a failure value. When the body
// throws, the handler simply returns to its caller.
void KXFLOATSIGNALHANDLER(int signal, int subCode) noexcept {
    Enter(entries::KXFLOATSIGNALHANDLER, signal, subCode);
}

MOXSTATUS KXGETERRORINFO(HKXCLIENT client, ErrorRecord* error) noexcept {
    return EnterForStatus(entries::KXGETERRORINFO, client, error);
}

// The failure value is spelled int16_t{0} to match the body's result type; kNo would have the same
// value, but the result here is no yes or no.
int16_t KXGETERRORTEXT(HKXCLIENT client, MOXSTATUS code, char* buffer, int16_t size) noexcept {
    return Enter(entries::KXGETERRORTEXT, int16_t{0}, client, code, buffer, size);
}

MOXSTATUS KXSIGNAL(HKXCLIENT client, MOXSTATUS code) noexcept {
    return EnterForStatus(entries::KXSIGNAL, client, code);
}

// A failure means that the client may not be terminated yet, which is also what the body answers
// for an unknown client.
int16_t KXOKAYTOTERMINATE(HKXCLIENT client, int16_t force) noexcept {
    return Enter(entries::KXOKAYTOTERMINATE, kNo, client, force);
}

MOXSTATUS KXQUERYEDITFILE(HKXCLIENT client, char* path, int16_t size, uint8_t* modified) noexcept {
    return EnterForStatus(entries::KXQUERYEDITFILE, client, path, size, modified);
}

// The body does nothing but return 0. It still goes through the boundary, so that all entries are
// defined alike.
MOXSTATUS KXREFRESHEDITFILE(int16_t unused0, int16_t unused1, int16_t unused2) noexcept {
    return EnterForStatus(entries::KXREFRESHEDITFILE, unused0, unused1, unused2);
}

intptr_t DEFKXMPROC(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) noexcept {
    return Enter(entries::DEFKXMPROC, intptr_t{0}, window, message, code, argument);
}

void KXSHUTDOWNEDITOR(HKXCLIENT client) noexcept {
    Enter(entries::KXSHUTDOWNEDITOR, client);
}

// 0 already stands for no window and for an unknown client, so a failure needs no value of its
// own.
uintptr_t KXGETEDITORHWND(HKXCLIENT client) noexcept {
    return Enter(entries::KXGETEDITORHWND, uintptr_t{0}, client);
}

// The boundary leaves *reason alone: after an exception it holds whatever the body had written by
// then, if anything.
int16_t KXISSCRIPT(HKXCLIENT client, const char* path, int32_t* reason) noexcept {
    return Enter(entries::KXISSCRIPT, kNo, client, path, reason);
}

// The result is a descriptor returned by value, so a failure gives a value-initialized one instead
// of a code.
StringDescr KXINPUTBOX(const StringDescr* prompt, const StringDescr* title, const StringDescr* defaultText,
                       const int16_t* x, const int16_t* y, uint16_t flags) noexcept {
    return Enter(entries::KXINPUTBOX, StringDescr{}, prompt, title, defaultText, x, y, flags);
}

int16_t KXCOMPILESTORAGE(HKXCLIENT client, HKXSTORAGE storage, uint32_t options) noexcept {
    return Enter(entries::KXCOMPILESTORAGE, kNo, client, storage, options);
}

int16_t KXRUNSTORAGE(HKXCLIENT client, HKXSTORAGE storage, const char* arguments) noexcept {
    return Enter(entries::KXRUNSTORAGE, kNo, client, storage, arguments);
}

int16_t KXRUNBUFFER(HKXCLIENT client, const char* text, uint32_t length) noexcept {
    return Enter(entries::KXRUNBUFFER, kNo, client, text, length);
}

MOXSTATUS KXREGISTERCLASS(HKXCLIENT client, const char* name, int16_t memberCount, const HostMethodEntry* members,
                          uint16_t flags, MOXTYPE* type) noexcept {
    return EnterForStatus(entries::KXREGISTERCLASS, client, name, memberCount, members, flags, type);
}

MOXSTATUS KXREGISTERMETHODS(HKXCLIENT client, MOXTYPE type, int16_t memberCount,
                            const HostMethodEntry* members) noexcept {
    return EnterForStatus(entries::KXREGISTERMETHODS, client, type, memberCount, members);
}

MOXSTATUS KXCREATEDEFAULTOBJECT(HKXCLIENT client, const char* name, MOXTYPE type, const void* object) noexcept {
    return EnterForStatus(entries::KXCREATEDEFAULTOBJECT, client, name, type, object);
}

// This entry and the two after it take no client, so the returned status is all that the boundary
// can report with.
MOXSTATUS KXGETARRAYINFO(const MOX_TAGARRAY* array, ArrayInfo* info, int16_t size) noexcept {
    return EnterForStatus(entries::KXGETARRAYINFO, array, info, size);
}

MOXSTATUS KXGETARRAYBOUNDS(const MOX_TAGARRAY* array, MOX_TAGBOUNDS* bounds, int16_t capacity) noexcept {
    return EnterForStatus(entries::KXGETARRAYBOUNDS, array, bounds, capacity);
}

MOXSTATUS KXGETARRAYELEMENT(const MOX_TAGARRAY* array, const int16_t* indexes, int16_t count, void** element) noexcept {
    return EnterForStatus(entries::KXGETARRAYELEMENT, array, indexes, count, element);
}

MOXSTATUS KXREGISTERCONSTSEX(HKXCLIENT client, const KXGROUPEDTABLE* table, int16_t* count) noexcept {
    return EnterForStatus(entries::KXREGISTERCONSTSEX, client, table, count);
}

MOXSTATUS KXREGISTERCLASSEX(HKXCLIENT client, const char* name, const KXGROUPEDTABLE* table, uint16_t flags,
                            MOXTYPE* type) noexcept {
    return EnterForStatus(entries::KXREGISTERCLASSEX, client, name, table, flags, type);
}

// Text and length go on as they came. The body deals with null text, so nothing is checked here.
int16_t KXCOMPILEBUFFER(HKXCLIENT client, const char* text, uint32_t length, uint32_t options) noexcept {
    return Enter(entries::KXCOMPILEBUFFER, kNo, client, text, length, options);
}

// The answer is a run state and not a yes or no, so the failure value has to be a state too.
int16_t KXRUNSTATE(HKXCLIENT client, int16_t request) noexcept {
    return Enter(entries::KXRUNSTATE, kStoppedState, client, request);
}

MOXSTATUS KXRESETERRORINFO(HKXCLIENT client) noexcept {
    return EnterForStatus(entries::KXRESETERRORINFO, client);
}

// The braces give the zero the handle's own type, which the deduction in Enter requires.
HKXWINDOW KXCREATEWINDOW(KXWINDOWPROC procedure, const char* title, uintptr_t desktopWindow) noexcept {
    return Enter(entries::KXCREATEWINDOW, HKXWINDOW{0}, procedure, title, desktopWindow);
}

int16_t KXDESTROYWINDOW(HKXWINDOW window) noexcept {
    return Enter(entries::KXDESTROYWINDOW, kNo, window);
}

uint16_t KXMESSAGENUMBER(const char* name) noexcept {
    return Enter(entries::KXMESSAGENUMBER, uint16_t{0}, name);
}

int16_t KXWATCHDESCRIPTOR(HKXWINDOW window, int descriptor, uint16_t message) noexcept {
    return Enter(entries::KXWATCHDESCRIPTOR, kNo, window, descriptor, message);
}

// -1 because 0 is a valid descriptor number. The literal is already an int like the body's result,
// so it needs no cast, and the argument pack is empty.
int KXDESCRIPTOR() noexcept {
    return Enter(entries::KXDESCRIPTOR, -1);
}

// Here too the first argument belongs to the body: milliseconds is an int, but a void body rules
// out the form with a failure value.
void KXDISPATCH(int milliseconds) noexcept {
    Enter(entries::KXDISPATCH, milliseconds);
}

// As with the other entries that hand out a storage, the handle is good only when the status is 0;
// the boundary does not reset it on failure.
MOXSTATUS KXSTORAGECREATE(HKXSTORAGE* storage) noexcept {
    return EnterForStatus(entries::KXSTORAGECREATE, storage);
}

MOXSTATUS KXSTORAGECREATEFILE(const char* path, HKXSTORAGE* storage) noexcept {
    return EnterForStatus(entries::KXSTORAGECREATEFILE, path, storage);
}

MOXSTATUS KXSTORAGEOPEN(const char* path, int16_t mode, HKXSTORAGE* storage) noexcept {
    return EnterForStatus(entries::KXSTORAGEOPEN, path, mode, storage);
}

MOXSTATUS KXSTORAGECOMMIT(HKXSTORAGE storage) noexcept {
    return EnterForStatus(entries::KXSTORAGECOMMIT, storage);
}

MOXSTATUS KXSTORAGERELEASE(HKXSTORAGE storage) noexcept {
    return EnterForStatus(entries::KXSTORAGERELEASE, storage);
}

MOXSTATUS KXSTORAGEGETCLASS(HKXSTORAGE storage, KXCLASSID* id) noexcept {
    return EnterForStatus(entries::KXSTORAGEGETCLASS, storage, id);
}

MOXSTATUS KXSTORAGESETCLASS(HKXSTORAGE storage, const KXCLASSID* id) noexcept {
    return EnterForStatus(entries::KXSTORAGESETCLASS, storage, id);
}

// Both outputs are left to the body, so a host must look at the status before it uses bytes or
// length.
MOXSTATUS KXSTORAGEREAD(HKXSTORAGE storage, const char* name, const void** bytes, size_t* length) noexcept {
    return EnterForStatus(entries::KXSTORAGEREAD, storage, name, bytes, length);
}

MOXSTATUS KXSTORAGEWRITE(HKXSTORAGE storage, const char* name, const void* bytes, size_t length) noexcept {
    return EnterForStatus(entries::KXSTORAGEWRITE, storage, name, bytes, length);
}

MOXSTATUS KXSTORAGEREMOVE(HKXSTORAGE storage, const char* name) noexcept {
    return EnterForStatus(entries::KXSTORAGEREMOVE, storage, name);
}

// The boundary puts nothing into name when the body throws, not even a terminating zero, so the
// buffer may be read only after a status of 0.
MOXSTATUS KXSTORAGELIST(HKXSTORAGE storage, size_t index, char* name, size_t size) noexcept {
    return EnterForStatus(entries::KXSTORAGELIST, storage, index, name, size);
}
