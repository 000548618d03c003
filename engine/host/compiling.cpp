/*
 * Compiles a script file, a storage or a text buffer for one client, and keeps the error that the
 * host is to see. The entries lead through ExportWork into CompileFile or CompileStorage, which
 * store the options in the client, put a CompileTarget behind the compiler's file access and run
 * the compiler. During the run it calls the two callbacks, which are handed no options and so look
 * them up in the client. Only CompileFile commits the result.
 */
#include "engine/host/compiling.h"

#include <kx/host_hooks.h>

#include "engine/core/exports/entries.h"
#include "engine/core/values/context.h"
#include "engine/host/client.h"
#include "engine/host/link/remote_client.h"
#include "engine/host/script_files.h"

namespace kx::host {

namespace {

/// Undeclared variables are always reported, and the error callback decides whether they count.
constexpr const char* kCompilerOptions = "-w1";

// Source and output bear the same name, so the module goes back into the script's own storage. A
// null output stands for a check that leaves no module.
Error RunCompiler(ClientRecord& client, const std::string& name) {
    const char* output = client.compilesWith(KX_COMPILE_CHECK_ONLY) ? nullptr : name.c_str();
    return ToError(MOXCOMPILEEX(client.instance, name.c_str(), output,
                                reinterpret_cast<MOXPROC>(_KXCOMPILEERRORCALLBACK),
                                reinterpret_cast<MOXPROC>(_KXCOMPILEIMPLICITCALLBACK), kCompilerOptions, nullptr,
                                MOX_COMPILE_CONTEXT_CALLBACKS));
}

/// Writes the file once, as the compile has left it: with its new module, or without a stale one.
Error CommitTarget(ClientRecord& client, const CompileTarget& target, bool hasCompiled) {
    if (!target.storage || !target.storage->canCommit()) return Error::None;
    platform::Storage& storage = *target.storage;
    // With this option a success spares only the module just written, and a failure leaves no
    // module at all. Without it a failure still takes away our own stale module, and a success
    // removes nothing.
    if (client.compilesWith(KX_COMPILE_REMOVE_OTHERS)) {
        RemoveBinaryStreams(client, storage, hasCompiled ? BinaryStreams::Others : BinaryStreams::All);
    } else if (!hasCompiled) {
        RemoveBinaryStreams(client, storage, BinaryStreams::Own);
    }
    if (!storage.isModified()) return Error::None;

    const Error error = ErrorOf(storage.commit(platform::ModificationTime::Keep));
    // A full disk and lack of memory keep their own codes; for any other failure a converted
    // script comes first, whatever the cause.
    if (!Failed(error) || error == Error::DiskFull || error == Error::OutOfMemory) return error;
    if (target.wasConverted) return Error::ConversionFailed;
    return error == Error::PathFileAccess ? Error::ScriptInaccessible : Error::CannotWriteOutput;
}

Error CompileFile(ClientRecord& client, const char* name, uint32_t options) {
    client.compileOptions = options;
    if (!name || !*name) return Error::HostBadArgument;
    const auto path = NormalizeScriptPath(name);
    if (!path) return Error::BadFileName;
    MOXSETSOURCEPATH(client.instance, CopyPathDirectory(*path).c_str());

    // Declared before the scoped file system, which is given its address and is destroyed first.
    CompileTarget target;
    const ScopedFileSystem files{client, FileSystemMode::Compile, &target};
    MOXUNLOADBYNAME(client.instance, path->c_str());
    const Error compiled = RunCompiler(client, *path);
    // Runs after a failed compile too, whose stale module has to go. The compile's error then
    // outranks one from the commit.
    const Error committed = CommitTarget(client, target, !Failed(compiled));
    return Failed(compiled) ? compiled : committed;
}

Error CompileStorage(ClientRecord& client, HKXSTORAGE handle, uint32_t options) {
    client.compileOptions = options;
    const SharedStorage storage = FindStorage(handle);
    if (!storage) return Error::HostBadArgument;
    if (!IsScriptStorage(*storage)) return Error::NotAScript;
    CompileTarget target{storage};
    const ScopedFileSystem files{client, FileSystemMode::CompileStorage, &target};
    return RunCompiler(client, EncodeStorageName(handle));
}

}  // namespace

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

int16_t entries::KXCOMPILE(HKXCLIENT handle, const char* path, uint32_t options) {
    // CompileFile refuses null and an empty path alike, so null can travel as an empty string. A
    // call without an answer counts as 0.
    if (const auto remote = FindRemoteClient(handle))
        return remote->call<served::Compile>(path ? path : "", options).value_or(0);
    return ExportWork(handle, Work::Compile, [&](ClientRecord& client) { return CompileFile(client, path, options); });
}

int16_t entries::KXCOMPILESTORAGE(HKXCLIENT handle, HKXSTORAGE storage, uint32_t options) {
    return ExportWork(handle, Work::Compile,
                      [&](ClientRecord& client) { return CompileStorage(client, storage, options); });
}

int16_t entries::KXCOMPILEBUFFER(HKXCLIENT handle, const char* text, uint32_t length, uint32_t options) {
    if (const auto remote = FindRemoteClient(handle))
        return text && remote->call<served::CompileBuffer>(std::string_view{text, length}, options).value_or(0);
    return ExportWork(handle, Work::Compile, [&](ClientRecord& client) {
        if (!text) return CompileStorage(client, nullptr, options);
        // The temporary handle lives to the end of the full expression, and so until
        // CompileStorage has returned.
        return CompileStorage(client, ScopedStorageHandle{ImportText({text, length})}.get(), options);
    });
}

// Returning 0 passes over the error, and returning the code lets it stand.
int16_t kx::host::entries::_KXCOMPILEERRORCALLBACK(MOX_HCONTEXT context, int16_t, MOXSTATUS code, int32_t line,
                                                   const char* source, const char* text) {
    if (ToError(code) == Error::FunctionUsedAsSub) return 0;
    ClientRecord* client = ClientOf(context);
    if (!client) return code;
    if (ToError(code) == Error::NoDim && !client->compilesWith(KX_COMPILE_REQUIRE_DIM)) return 0;

    ErrorRecord& last = client->errors.last;
    // An earlier error behind this one supplies the code and the text, while line and module still
    // come from the compiler's report.
    const ErrorRecord* cause = client->errors.behind(ToError(code));
    last.code = cause ? cause->code : code;
    last.line = static_cast<uint16_t>(line);
    if (cause) {
        SetField(last.text, cause->text, platform::kHostEncoding);
    } else {
        const Context* compiling = Context::fromHandle(context);
        SetErrorText(last, text ? text : "", compiling ? compiling->messageEncoding() : platform::ScriptEncoding::Utf8);
    }
    SetField(last.module, source && !IsStorageName(source) ? source : "", platform::kHostEncoding);
    return code;
}

// The call is refused when the context yields no instance, but allowed when the instance has no
// client that could ask for declarations.
int16_t kx::host::entries::_KXCOMPILEIMPLICITCALLBACK(MOX_HCONTEXT context, const char*) {
    HMOX instance = nullptr;
    if (::MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance) != 0) return MOX_IMPLICIT_CALL_REFUSED;
    const ClientRecord* client = ClientOf(instance);
    return client && client->compilesWith(KX_COMPILE_DECLARED_CALLS) ? MOX_IMPLICIT_CALL_REFUSED : MOX_IMPLICIT_CALL;
}
