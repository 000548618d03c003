// MOXDUMPMODULE. The module comes through the file-system hooks; its source and its listing are ordinary files.
#include <kx/modules.h>

#include "engine/compiler/output/listing.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/loader.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/path_search.h"
#include "platform/files/paths.h"
#include "platform/files/whole_file.h"

namespace kx::compiler {
namespace {

// The extension of `path` is replaced, not added to. The result is empty when the path cannot be
// resolved, so callers test it before using its text.
platform::NativePath WithExtension(Instance& instance, std::string_view path, TextId extension) {
    return platform::ResolveHostPath(std::string{platform::WithoutExtension(path)} + instance.texts.get(extension));
}

/// Empty when there is none. Modules have the same extension by default, so the file may be the module itself.
std::string ReadSource(const platform::NativePath& path) {
    // A path that did not resolve and a file that cannot be read both give empty text, and the
    // listing is then made without source lines.
    std::string text = path ? platform::ReadWholeFile(path.text).value_or("") : "";
    size_t moduleSize = 0;
    // Text that measures as a module is binary, so it is dropped here and never shown as source
    // lines.
    const bool isModule =
        !Failed(MeasureModule({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, moduleSize));
    return isModule ? "" : std::move(text);
}

// The steps run in the order of what can fail: the path, the listing file, then the module. An
// early return leaves the listing uncommitted.
Error DumpModule(Instance& instance, const char* path) {
    const PathParts parts = SplitModulePath(path);
    if (parts.faults != 0) return ToError(parts.faults);

    const platform::NativePath listingPath = WithExtension(instance, path, TextId::ListingExtension);
    if (!listingPath) return Error::Failed;
    platform::FileReplacement listing{listingPath.text};
    if (!listing.file()) return Error::Failed;
    const std::string source = ReadSource(WithExtension(instance, path, TextId::ListedSourceExtension));

    ModuleHandle handle = kNoModule;
    // From here on the handle is held, so every later path must reach UnloadModule.
    if (const Error error = FindOrReadModule(instance, path, parts.name, handle); Failed(error)) return error;
    const std::string text = ListModule(*instance.state<ModuleTable>().find(handle), source);
    // commit() gives a true value on failure, and it is skipped when the text was not written
    // completely.
    const bool written = listing.file().writeAll(text) && !listing.commit();
    // The module is unloaded even when writing failed. That failure is then reported in place of
    // the result of unloading.
    const Error unloaded = UnloadModule(instance, handle);
    return written ? unloaded : Error::Failed;
}

}  // namespace
}  // namespace kx::compiler

MOXSTATUS kx::host::entries::MOXDUMPMODULE(HMOX instance, const char* path) {
    return kx::ExportOnInstance(instance, [&](kx::Instance& owner) { return kx::compiler::DumpModule(owner, path); });
}
