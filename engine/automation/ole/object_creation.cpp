// CreateObject and GetObject. Every failure is error 429, with a text that says more where there is one.
#include <kx/automation.h>
#include <unistd.h>

#include <bit>

#include "engine/automation/ole/class_servers.h"
#include "engine/automation/ole/ole_errors.h"
#include "engine/automation/ole/waiting.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "platform/docfile/storage.h"
#include "platform/files/paths.h"

namespace kx::automation {
namespace {

using platform::StorageError;

/// The class that a file names in its storage, else the one that its extension is listed for.
HRESULT FindClassOfFile(const std::string& path, std::optional<InstalledClass>& installed) {
    // Failures that say something about the file itself end the search. The default case, such as
    // a file that opens with some other storage error, goes on to the extension, and so does a
    // storage whose class is not installed. S_OK means that `installed` is filled.
    platform::Storage storage;
    switch (storage.open(path, platform::Storage::Access::Read)) {
        case StorageError::NotFound: return MK_E_CANTOPENFILE;
        case StorageError::TooManyFiles: return STG_E_TOOMANYOPENFILES;
        case StorageError::AccessDenied: return STG_E_ACCESSDENIED;
        case StorageError::InUse: return STG_E_SHAREVIOLATION;
        case StorageError::OutOfMemory: return E_OUTOFMEMORY;
        case StorageError::None: installed = FindClassById(std::bit_cast<GUID>(storage.classId())); break;
        default: break;
    }
    if (!installed) installed = FindClassByExtension(platform::ExtensionOf(path));
    return installed ? S_OK : MK_E_NOOBJECT;
}

/// The steps of one creation. Each gives null after it has posted the error.
class Creation {
public:
    explicit Creation(Context& context) : context_{context} {}

    // Starts a new object of the named class and asks it for IDispatch. The reference passes to
    // the caller.
    IDispatch* create(std::string_view className) {
        const auto installed = FindClassByProgId(className);
        if (!installed) return fail(TextId::BadObjectClass);
        Reference<IDispatch> object;
        const HRESULT outcome = createAs(*installed, IID_IDispatch, object);
        return outcome < 0 ? fail(outcome) : object.release();
    }

    // The arguments choose the way: a path alone is bound to whatever stands for that file, a
    // class alone is attached to a running object, and both together load the file into a new
    // object of that class. With MOX_INSTANCE_GETOBJECT_CREATES, a missing path makes a new object
    // instead of attaching.
    IDispatch* get(std::string_view path, std::string_view className) {
        if (className.empty() && !path.empty()) return bind(path);
        const bool alwaysCreates = context_.instance() && context_.instance()->has(MOX_INSTANCE_GETOBJECT_CREATES);
        if (path.empty() && alwaysCreates) return create(className);

        const auto installed = FindClassByProgId(className);
        if (!installed) return fail(TextId::BadObjectClass);
        if (path.empty()) return attach(*installed);
        const platform::NativePath file = platform::ResolveFullPath(path, RunningEncoding(context_));
        return file ? load(*installed, file.text) : fail(STG_E_PATHNOTFOUND);
    }

private:
    // Looks for an object that is already running and never starts one. dispatchOf gets a
    // reference of its own, so the one in `object` can go when this returns.
    IDispatch* attach(const InstalledClass& installed) {
        Reference<IUnknown> object;
        const HRESULT outcome = retry([&] { return FindActiveObject(installed, object); });
        return outcome < 0 ? fail(outcome) : dispatchOf(object.get());
    }

    /// The object that a file's name alone stands for: the one that has it open, else a new one of its class.
    IDispatch* bind(std::string_view path) {
        const platform::NativePath file = platform::ResolveFullPath(path, RunningEncoding(context_));
        if (!file) return fail(file.error == platform::PathError::BadName ? MK_E_SYNTAX : MK_E_CANTOPENFILE);

        // Running servers are asked before the file is looked at, so a document can be found even
        // if it is not on disk. A failure from one class just leads to the next, but a cancelled
        // call ends the search instead of asking the rest.
        for (const InstalledClass& installed : InstalledClasses()) {
            Reference<IUnknown> object;
            const HRESULT outcome = retry([&] { return FindDocument(installed, file.text, object); });
            if (outcome >= 0) return dispatchOf(object.get());
            if (outcome == RPC_E_CALL_CANCELED) return fail(outcome);
        }

        // These characters are an error only if no such file exists. A missing "a?.txt" gives
        // MK_E_SYNTAX, a missing "a.txt" goes on to FindClassOfFile and gives MK_E_CANTOPENFILE,
        // and an existing "a!.txt" is opened like any other.
        const bool isNoFileName = path.find_first_of("<>|\"*?!") != path.npos && access(file.c_str(), F_OK) != 0;
        if (isNoFileName) return fail(MK_E_SYNTAX);
        std::optional<InstalledClass> installed;
        const HRESULT outcome = FindClassOfFile(file.text, installed);
        return outcome < 0 ? fail(outcome) : load(*installed, file.text);
    }

    // The object is first asked for IPersistFile to read the file, and only once that has worked
    // for IDispatch. If loading fails, the new object is let go.
    IDispatch* load(const InstalledClass& installed, const std::string& path) {
        Reference<IPersistFile> object;
        HRESULT outcome = createAs(installed, IID_IPersistFile, object);
        if (outcome >= 0) outcome = retry([&] { return Call(object.get(), &IPersistFileTable::load, path.c_str()); });
        return outcome < 0 ? fail(outcome) : dispatchOf(object.get());
    }

    // Creation and the query for the interface are retried separately, so a query that the server
    // rejects does not create a second object. `result` has its own reference, apart from the one
    // in `object`.
    template <class Interface>
    HRESULT createAs(const InstalledClass& installed, const GUID& interfaceId, Reference<Interface>& result) {
        Reference<IUnknown> object;
        const HRESULT outcome = retry([&] { return CreateInstance(installed, object); });
        return outcome < 0 ? outcome : retry([&] { return Query(object.get(), interfaceId, result); });
    }

    // Whatever the reason for a failed query, the script gets the text about missing automation
    // support rather than the code. Query reads the object's table without a check for null, so
    // this is called only after a step that succeeded.
    IDispatch* dispatchOf(void* object) {
        Reference<IDispatch> dispatch;
        return Query(object, IID_IDispatch, dispatch) < 0 ? fail(TextId::NoAutomationSupport) : dispatch.release();
    }

    template <class Attempt>
    HRESULT retry(Attempt&& attempt) {
        return RetryIfCallRejected(context_.thread(), attempt);
    }

    // Takes either an outcome or the number of a text, and gives null so that a step can post its
    // error and return in one statement.
    template <class Reason>
    IDispatch* fail(Reason reason) {
        RaiseOleError(Error::ObjectCreationFailed, context_, reason);
        return nullptr;
    }

    Context& context_;
};

// Without a context there is nowhere to post an error, so the result is just null. Failures inside
// a step have been posted by `fail` and leave `error` empty; what is raised here is a failure that
// ExportStatus caught around the step, in which case `object` is still null.
template <class Step>
IDispatch* ExportCreation(MOX_HCONTEXT handle, Step&& step) noexcept {
    Context* const context = Context::fromHandle(handle);
    if (context == nullptr) return nullptr;
    IDispatch* object = nullptr;
    const Error error = ToError(ExportStatus([&] { object = step(Creation{*context}); }));
    if (Failed(error)) RaiseOleError(error, *context);
    return object;
}

}  // namespace
}  // namespace kx::automation

using namespace kx::automation;

// A null class name is treated like an empty one, since a string_view can't be made from null.
IDispatch* kx::host::entries::MOXOLECREATEOBJECT(const char* className, MOX_HCONTEXT context) {
    return ExportCreation(context, [&](Creation creation) { return creation.create(className ? className : ""); });
}

IDispatch* kx::host::entries::MOXOLEGETOBJECT2P(const char* path, const char* className, MOX_HCONTEXT context) {
    return ExportCreation(
        context, [&](Creation creation) { return creation.get(path ? path : "", className ? className : ""); });
}
