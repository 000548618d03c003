/*
 * Turns the name that a script passes into a native path, and a failed system call into one of the
 * script's errors. CheckNameAndDrive checks a name without resolving it, while NativePathOf
 * resolves it and raises its refusals through RaiseForName. ReadError and WriteError go by errno,
 * so they have to run before another call can change it.
 */
#include "engine/runtime/files/file_names.h"

#include <cerrno>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/modules/path_search.h"
#include "platform/files/attributes.h"
#include "platform/files/paths.h"

namespace kx::runtime {

Error ProbeDrive(std::string_view name) {
    return platform::HasDrive(name) && !platform::DriveRoot(name.front()) ? Error::DeviceUnavailable : Error::None;
}

void CheckNameAndDrive(Context& context, std::string_view name) {
    if (SplitPath(name).faults != 0) context.raise(Error::BadFileName);
    context.check(ProbeDrive(name));
}

std::string NativePathOf(Context& context, std::string_view name, Error withoutDrive) {
    platform::NativePath path = platform::ResolvePath(name, RunningEncoding(context));
    switch (path.error) {
        case platform::PathError::None: return std::move(path.text);
        case platform::PathError::BadName: RaiseForName(context, Error::BadFileName, name);
        // Such a name came from outside, and another file's name may read the same in the code page.
        case platform::PathError::Unnamed: RaiseForName(context, Error::FileNotFound, name);
        case platform::PathError::NoSuchDrive: RaiseForName(context, withoutDrive, name);
    }
    // Each case above returns or raises, so only a value that the switch does not list gets here.
    RaiseForName(context, withoutDrive, name);
}

bool HasFolder(const std::string& path) {
    // "/a/b.txt" becomes "/a/.", which exists only if the folder does. Without a slash, npos + 1
    // wraps to 0 and "." is tested.
    return platform::StatusOf(path.substr(0, path.rfind('/') + 1) + '.').has_value();
}

void RaiseForName(Context& context, Error error, std::string_view name) {
    if (error == Error::FileNotFound) context.raise(error, {name});
    context.raise(error);
}

Error ReadError() {
    return errno == EACCES ? Error::PermissionDenied : Error::DiskNotReady;
}

Error WriteError() {
    return errno == EACCES ? Error::PermissionDenied : Error::DiskFull;
}

}  // namespace kx::runtime
