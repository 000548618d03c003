// moving_host: a host that loads the library by the path it is given, which may be relative, then changes its current
// directory, and only then asks KXISSCRIPT about a script file, which loads the compound-file codec beside the library.
// It writes the answer and the reason.
#include <dlfcn.h>
#include <kx/host.h>
#include <unistd.h>

#include <cstdio>

int main(int count, char** arguments) {
    if (count != 4) return 2;
    void* const library = dlopen(arguments[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return 1;
    const auto isScript = reinterpret_cast<decltype(&KXISSCRIPT)>(dlsym(library, "KXISSCRIPT"));
    if (!isScript || chdir(arguments[2]) != 0) return 1;
    int32_t reason = -1;
    const int answer = isScript(nullptr, arguments[3], &reason);
    std::printf("%d %d\n", answer, static_cast<int>(reason));
    return 0;
}
