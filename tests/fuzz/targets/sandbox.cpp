/*
 * Swaps the library's services for ones that refuse or imitate what would leave the process, and
 * wraps engine instances and host clients that run under them. Constructing a Sandbox publishes it
 * in `current` and installs `services`; an instance made after that gets its file hooks, console
 * and builtins from there. The hooks receive no pointer to the sandbox and reach its files through
 * `current`, so one can live at a time. Each wrapper declares its sandbox ahead of its handles, so
 * the sandbox is there before they open and goes after they close.
 */
#include "tests/fuzz/targets/sandbox.h"

#include <kx/compile.h>
#include <kx/modules.h>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/text_routines.h"
#include "engine/host/stream_hooks.h"
#include "engine/runtime/builtin_handlers.h"
#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/dialogs/dialog_description.h"
#include "engine/runtime/runtime_services.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

/// The builtins that only compute, or use the console. With no way to open a file, those that take a channel find none.
constexpr std::string_view kHarmlessBuiltins =
    " ABS _ABSVAR ATN COS EXP FIX INT LOG RANDOMIZE RND SGN SIN SQR TAN FV IPMT IRR NPV PMT PPMT PV RATE"
    " ASC CHR FORMAT GETFIELD HEX INSTR _INSTR LCASE LEFT LEN _LENVAR LTRIM MID OCT RIGHT RTRIM SETFIELD SPACE STR"
    " STRCOMP STRING TRIM UCASE VAL LSET LSET_F LSET_V RSET RSET_F RSET_V"
    " _MIDASSIGN _MIDASSIGN2 _MIDASSIGN2V _MIDASSIGN2_F _MIDASSIGNV _MIDASSIGN_F"
    " DATE DATESERIAL DATEVALUE DAY HOUR MINUTE MONTH NOW SECOND TIME TIMER TIMESERIAL TIMEVALUE WEEKDAY YEAR"
    " COMMAND ERL ERR ERROR _ERRSTMT ISDATE ISEMPTY ISMISSING ISNULL ISNUMERIC LBOUND UBOUND MOXOS VARTYPE"
    " _SCREENOUTPUTINIT _OUTPUTINIT _OUTPUTTERM _OUTPUTTERMFLAGS _SPC _TAB _WIDTH _PRINTDELIM"
    " _PRINTCUR _PRINTDOUBLE _PRINTFLOAT _PRINTINT _PRINTLONG _PRINTSTR _PRINTVAR"
    " _WRITECUR _WRITEDOUBLE _WRITEFLOAT _WRITEINT _WRITELONG _WRITESTR _WRITEVAR"
    " _BEGIN_DIALOG _CONTROL _CONTROLARRAY _END_DIALOG"  // These describe a dialog, and show nothing.
    " _USERINPUTINIT _FILEINPUTINIT _INPUTTERM _LINEINPUT"
    " _INPUTCURRENCY _INPUTDOUBLE _INPUTFLOAT _INPUTINT _INPUTLONG _INPUTSTR _INPUTVAR ";

// Stands in the table for each builtin that is not on the list, so that a script which calls one
// gets an error it can trap.
void Refuse(moxThread& thread, std::byte* /*areaEnd*/) {
    thread.raise(Error::PermissionDenied);
}

std::vector<BuiltinThunk> HarmlessHandlers() {
    constexpr const char* kNames[] = {
#define BUILTIN(id, enumerator, name, ...) " " name " ",
#include "engine/core/symbols/builtins.def"
#undef BUILTIN
    };
    std::vector<BuiltinThunk> handlers;
    for (const std::string_view name : kNames) {
        // Names are compared with a space on both sides, so " ERR " does not match inside " ERROR
        // ". Each line of the list must therefore begin with a space: without it, two names would
        // run together and both would be refused.
        const bool isHarmless = kHarmlessBuiltins.find(name) != std::string_view::npos;
        // Before the push, `handlers.size()` is the index of the current name. This relies on the
        // library's table having the order of builtins.def, and on one push for each name.
        handlers.push_back(isHarmless ? runtime::BuiltinHandlers()[handlers.size()] : Refuse);
    }
    return handlers;
}

// Set for as long as a Sandbox lives. The file hooks dereference it without a check.
Sandbox* current = nullptr;

MOXSTATUS FindFile(HMOX, uint16_t, const char*, const char* name, int16_t, const char* const*, char* path,
                   int16_t size) {
    // The name must equal a key exactly; the other search arguments are ignored. The name is also
    // given back as the path, so that OpenFile looks up the same key.
    if (!current->files.contains(name)) return ToStatus(Error::FileNotFound);
    CopyTextBounded(path, size, name, platform::kHostEncoding);
    return 0;
}

HMOXFILE OpenFile(HMOX, const char* path, uint16_t) {
    const auto found = current->files.find(path);
    if (found == current->files.end()) return MOX_NO_FILE;
    // The handle is the index of the new entry, which starts at position 0. The pointer to the
    // bytes stays good when files are added, since a std::map does not move its elements.
    current->openFiles.push_back({&found->second});
    return static_cast<HMOXFILE>(current->openFiles.size() - 1);
}

HMOXFILE CreateFile(HMOX instance, const char* path, uint16_t, uint32_t) {
    current->files[path].clear();
    return OpenFile(instance, path, MOX_OPEN_WRITE);
}

// The entry stays in `openFiles`, because removing it would shift the handles after it.
MOXSTATUS CloseFile(HMOX, HMOXFILE) {
    return 0;
}

int32_t SeekFile(HMOX, HMOXFILE file, int32_t offset, int16_t origin) {
    auto& [bytes, position] = current->openFiles.at(file);
    // The sum is unsigned, so a target before the start wraps to a huge number and fails the check
    // below. In a file of 10 bytes at position 4, an offset of -3 from there gives 1, and -5 gives
    // -1 and leaves the position alone. The end itself, 10, is allowed.
    const size_t wanted = offset + (origin == MOX_SEEK_START ? 0 : origin == MOX_SEEK_END ? bytes->size() : position);
    return wanted <= bytes->size() ? static_cast<int32_t>(position = wanted) : -1;
}

int32_t ReadFromFile(HMOX, HMOXFILE file, void* buffer, uint32_t count) {
    auto& [bytes, position] = current->openFiles.at(file);
    // Copies no more than is left: at position 8 of 10, a request for 5 bytes gives 2, and the
    // next one gives 0.
    const size_t length = bytes->copy(static_cast<char*>(buffer), count, position);
    position += length;
    return static_cast<int32_t>(length);
}

int32_t WriteToFile(HMOX, HMOXFILE file, const void* data, uint32_t count) {
    auto& [bytes, position] = current->openFiles.at(file);
    // Overwrites what is there and grows the file past its end: 5 bytes written at position 8 of
    // 10 make it 13 long.
    bytes->replace(position, count, static_cast<const char*>(data), count);
    position += count;
    return static_cast<int32_t>(count);
}

int16_t Console(const StringDescr* text, StringDescr* reply) {
    // The prompt serves as the answer, so that a script can choose what its Input statements read.
    HMOXTHREAD thread = nullptr;
    MOXGETCURRENTTHREAD(&thread);
    // `reply` is null when the script only prints; the text is then dropped.
    if (reply) MOXSETSTRINGDESCR(thread, reply, MOXDESCRTEXT(text), text->length);
    return 0;
}

/// Derives from the base, so that whatever the library's own services come to offer is absent until it is named here.
class SandboxServices final : public Services {
public:
    // Resets the settings to their defaults, so that results do not depend on the machine's
    // locale.
    void startLibrary() override { readInternationalSettings(); }

    void installLibraryHooks(Instance& instance) override {
        constexpr FileSystemHooksEx kFileHooks = {FindFile, OpenFile,     CreateFile, CloseFile,
                                                  SeekFile, ReadFromFile, WriteToFile};
        MOXSETFILESYSTEMEX(&instance, &kFileHooks, sizeof kFileHooks);
        MOXSETUSERIOCALLBACK(&instance, Console);
        // No library can be loaded here. The module target installs its own three functions over
        // these once its instance exists.
        MOXSETDLLFUNCS(
            &instance, [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 0; },
            [](HMOXLIBRARY, const char*, MOX_HCONTEXT) -> MOXPROC { return nullptr; },
            [](HMOXLIBRARY, MOX_HCONTEXT) {});
    }

    std::span<const BuiltinThunk> builtinHandlers() override {
        // Built on first use and kept, since the returned span points into it.
        static const std::vector<BuiltinThunk> handlers = HarmlessHandlers();
        return handlers;
    }

    void invoke(const InvokeRecord&, std::unique_ptr<CallSite>&) override {
        throw RaisedError{Error::PermissionDenied};
    }

    void freeDialogDescription(uint32_t handle) override { runtime::FreeDialogDescription(handle); }

    Error readRefusedModuleAgain(Instance& instance, const std::function<Error()>& read) override {
        return host::ReadRefusedModuleAgain(&instance, read);
    }

    std::optional<double> parseDateText(std::string_view text, bool fixedOrder) override {
        return runtime_.parseDateText(text, fixedOrder);
    }
    std::string dateText(double serial) override { return runtime_.dateText(serial); }
    void setDateOrder(bool yearFirst, bool monthBeforeDay) override {
        runtime_.setDateOrder(yearFirst, monthBeforeDay);
    }
    void readInternationalSettings() override { runtime::Intl() = {}; }

private:
    // A private member and not the base, so that just the date functions forwarded above can be
    // reached through it.
    class Runtime final : public runtime::RuntimeServices {
    } runtime_;
};

SandboxServices services;
int statementsLeft = 0;

// With a budget of 2000, the first 2000 calls hand back the reason they were given and the 2001st
// halts the script.
MOXSTATUS CountStatement(MOXSTATUS reason) {
    return --statementsLeft < 0 ? MOXSTATUS{MOX_HALTED} : reason;
}

}  // namespace

// The library's services are fetched before the body replaces them, so that the destructor can put
// them back. By then the clock is stopped as well, since members are set up before the body runs.
Sandbox::Sandbox() : libraryServices_{UpperLayers()} {
    Require(current == nullptr, "there is one sandbox at a time");
    current = this;
    InitDllInstance(services);
}

Sandbox::~Sandbox() {
    InitDllInstance(libraryServices_);
    current = nullptr;
}

SandboxedEngine::SandboxedEngine() {
    Require(MOXINITIATE(&instance_, 0) == 0, "an instance can be created");
}

// The body runs before the members are destroyed, so hooks called while the instance ends still
// find the sandbox.
SandboxedEngine::~SandboxedEngine() {
    Require(MOXTERMINATE(instance_) == 0, "the instance ends");
}

bool SandboxedEngine::compile(std::string_view source, const char* options) {
    constexpr const char* kSourceFile = "script.kxs";
    sandbox_.files[kSourceFile] = source;
    // Answers 0 to whatever the compiler reports; failure shows in MOXCOMPILE's result alone.
    const auto goOn = [](int16_t, MOXSTATUS, int32_t, const char*, const char*) -> int16_t { return 0; };
    return MOXCOMPILE(instance_, kSourceFile, kModuleFile, goOn, nullptr, options, nullptr) == 0;
}

MOXSTATUS SandboxedEngine::run() {
    HMOXTHREAD thread = nullptr;
    Require(MOXCREATETHREAD(instance_, &thread) == 0, "a thread can be created");
    // Refilled for each run, as the counter is shared by all engines and may be used up.
    statementsLeft = kStatementBudget;
    MOXSETCALLBACK(instance_, CountStatement, 1);
    ErrorInfo error{.code = MOXRUN(thread, kModuleFile, "argument")};
    // This code says only that an error went untrapped. Its number must be fetched from the thread
    // before the thread is killed.
    if (error.code == MOX_UNTRAPPED) MOXGETERRORINFO(thread, &error, sizeof error);
    Require(MOXKILLTHREAD(thread) == 0, "the thread ends");
    return error.code;
}

SandboxedClient::SandboxedClient(KXSTATEMENTPROC onStatement) : window_{KXCREATEWINDOW(DEFKXMPROC, "Fuzzer", 0)} {
    Require(KXINITIATE(window_, 0, onStatement, Console, nullptr, &client_) == 0, "a client can be started");
}

SandboxedClient::~SandboxedClient() {
    // The client goes before the window it was started with, and the sandbox goes last.
    Require(KXTERMINATE(client_, 0) == 0, "the client ends");
    KXDESTROYWINDOW(window_);
}

}  // namespace kx::fuzz
