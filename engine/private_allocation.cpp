// The library has a private copy of the C++ runtime, but it trades strings and vectors with back ends that use the
// process's. So its allocations go to the process's operator new, which a host may have replaced. A process that has
// none yet will get the standard one with its first back end, and that is malloc, so malloc is called for it.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Allocator {
    void* (*allocate)(size_t, const std::nothrow_t&);
    void (*release)(void*);
};

/// Whether the routine is the shared C++ runtime's own. Its operator new is malloc, and its nothrow form catches what
/// the throwing form throws: when that runtime could not allocate its emergency pool as the process started, a refusal
/// would end the process there, in its own throw.
bool IsStandardRuntimes(void* routine) {
    Dl_info object;
    return dladdr(routine, &object) != 0 && object.dli_fname && std::strstr(object.dli_fname, "/libstdc++.so");
}

Allocator FindAllocator() {
    void* allocate = dlsym(RTLD_DEFAULT, "_ZnwmRKSt9nothrow_t");
    void* release = allocate ? dlsym(RTLD_DEFAULT, "_ZdlPv") : nullptr;
    if (!release || IsStandardRuntimes(allocate))
        return {[](size_t size, const std::nothrow_t&) { return std::malloc(size); }, std::free};
    return {reinterpret_cast<decltype(Allocator::allocate)>(allocate),
            reinterpret_cast<decltype(Allocator::release)>(release)};
}

const Allocator& ProcessAllocator() {
    static const Allocator allocator = FindAllocator();
    return allocator;
}

}  // namespace

void* operator new(size_t size) {
    void* block = ProcessAllocator().allocate(size, std::nothrow);
    return block ? block : throw std::bad_alloc{};
}

void operator delete(void* block) noexcept {
    ProcessAllocator().release(block);
}

void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}
