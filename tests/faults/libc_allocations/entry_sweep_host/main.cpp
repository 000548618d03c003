// entry_sweep_host: calls every entry of the host-product table, and the window and storage calls beside it, with no
// memory at all and no client made, as a host does that asks what went wrong after KXINITIATE was refused. Run it with
// the failing allocator preloaded; without it, it exits 2.
//
// Each entry is called twice: with every argument null or zero, and with every pointer given (to zeroed room) and
// every number 64. The client is null both times, which names the process's own client, and there is none. It writes
// "name result" for each call, and last the text that KXGETERRORTEXT gives for error 7 with no client.
#include <dlfcn.h>
#include <kx/entry_table.h>
#include <kx/storage.h>
#include <kx/window.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

void Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

alignas(16) unsigned char room[4096];
bool isGiven = false;

template <class Parameter>
Parameter ArgumentFor() {
    if constexpr (std::is_same_v<Parameter, HKXCLIENT> || std::is_function_v<std::remove_pointer_t<Parameter>>) {
        return nullptr;
    } else if constexpr (std::is_pointer_v<Parameter>) {
        return isGiven ? reinterpret_cast<Parameter>(room) : nullptr;
    } else if constexpr (std::is_integral_v<Parameter>) {
        return static_cast<Parameter>(isGiven ? 64 : 0);
    } else {
        return Parameter{};
    }
}

long AsNumber(const auto& result) {
    if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(result)>>) {
        return static_cast<long>(result);
    } else {
        return result.length;  // A StringDescr.
    }
}

template <class Result, class... Parameters>
void Call(const char* name, Result (*entry)(Parameters...) noexcept) {
    std::memset(room, 0, sizeof room);
    char line[96];
    int length = 0;
    if constexpr (std::is_void_v<Result>) {
        entry(ArgumentFor<Parameters>()...);
        length = std::snprintf(line, sizeof line, "%s done\n", name);
    } else {
        const Result result = entry(ArgumentFor<Parameters>()...);
        length = std::snprintf(line, sizeof line, "%s %ld\n", name, AsNumber(result));
    }
    if (length > 0) Write({line, static_cast<size_t>(length)});
}

/// The calls beside the table, which a host makes by name.
void CallWindowsAndStorages() {
    Call("KXCREATEWINDOW", &KXCREATEWINDOW);
    Call("KXDESTROYWINDOW", &KXDESTROYWINDOW);
    Call("KXMESSAGENUMBER", &KXMESSAGENUMBER);
    Call("KXWATCHDESCRIPTOR", &KXWATCHDESCRIPTOR);
    Call("KXDESCRIPTOR", &KXDESCRIPTOR);
    Call("KXDISPATCH", &KXDISPATCH);
    Call("KXSTORAGECREATE", &KXSTORAGECREATE);
    Call("KXSTORAGECREATEFILE", &KXSTORAGECREATEFILE);
    Call("KXSTORAGEOPEN", &KXSTORAGEOPEN);
    Call("KXSTORAGECOMMIT", &KXSTORAGECOMMIT);
    Call("KXSTORAGERELEASE", &KXSTORAGERELEASE);
    Call("KXSTORAGEGETCLASS", &KXSTORAGEGETCLASS);
    Call("KXSTORAGESETCLASS", &KXSTORAGESETCLASS);
    Call("KXSTORAGEREAD", &KXSTORAGEREAD);
    Call("KXSTORAGEWRITE", &KXSTORAGEWRITE);
    Call("KXSTORAGEREMOVE", &KXSTORAGEREMOVE);
    Call("KXSTORAGELIST", &KXSTORAGELIST);
}

}  // namespace

int main() {
    const auto refuse = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations"));
    if (!refuse) return 2;
    refuse(1);
    KXENTRYTABLE table;
    if (KXGETFUNCTIONPOINTERS(&table, sizeof table) != KX_WHOLE_TABLE) return 1;
    for (const bool given : {false, true}) {
        isGiven = given;
#define KX_CALL_ENTRY(name) Call(#name, table.name);
        KX_ENTRY_POINTS(KX_CALL_ENTRY)
#undef KX_CALL_ENTRY
        CallWindowsAndStorages();
    }
    char text[128];
    const int16_t length = KXGETERRORTEXT(nullptr, 7, text, sizeof text);
    Write("text |");
    Write({text, static_cast<size_t>(length > 0 ? length : 0)});
    Write("|\n");
    refuse(0);
    return 0;
}
