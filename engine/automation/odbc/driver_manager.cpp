// The driver manager is never unloaded: it has caches that it would lose.
#include "engine/automation/odbc/driver_manager.h"

#include <dlfcn.h>

#include "engine/core/instance/incoming_text.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

std::optional<OdbcFunctionTable> BindFunctions() {
    void* const library = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;

    OdbcFunctionTable table;
    bool isComplete = true;
#define KX_ODBC_BIND(name)                                                      \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name)); \
    isComplete &= table.name != nullptr;
    KX_ODBC_FUNCTIONS(KX_ODBC_BIND)
#undef KX_ODBC_BIND
    if (!isComplete) {
        dlclose(library);
        return std::nullopt;
    }
    // Drivers read their settings through this one, which loses its cache whenever it is unloaded with a driver.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
    return table;
}

const std::optional<OdbcFunctionTable>& Functions() {
    static const std::optional<OdbcFunctionTable> functions = BindFunctions();
    return functions;
}

}  // namespace

bool LoadOdbcLibrary() {
    return Functions().has_value();
}

const OdbcFunctionTable& Odbc() {
    return *Functions();
}

OdbcEnvironment SharedEnvironment() {
    static auto& current = *new OdbcEnvironment::weak_type;
    OdbcEnvironment environment = current.lock();
    SQLHENV handle = nullptr;
    if (!environment && Succeeded(Odbc().SQLAllocEnv(&handle))) {
        current = environment = OdbcEnvironment{handle, Odbc().SQLFreeEnv};
    }
    return environment;
}

std::string DriverTextIn(std::string_view text) {
    // As all text from outside: a UTF-8 script keeps the UTF-8, so that a value equals the literal that it came from.
    return platform::IncomingText(text, RunningEncoding());
}

std::optional<DriverText> DriverText::Of(std::string_view scriptText) {
    const std::string_view unpadded = scriptText.substr(0, scriptText.find_last_not_of('\0') + 1);
    if (unpadded.find('\0') != std::string_view::npos) return std::nullopt;
    DriverText made;
    made.text_ = platform::ToUtf8(unpadded, RunningEncoding());
    return made;
}

std::string ReplyBuffer::text() const {
    return DriverTextIn(bytes_.data());
}

}  // namespace kx::automation
