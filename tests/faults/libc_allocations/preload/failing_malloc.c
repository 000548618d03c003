/* Preloaded into a program, fails one of its allocations: the nth call of malloc, calloc, realloc or an aligned form,
 * where KX_FAILING_ALLOCATION gives n. operator new comes through malloc. The failure is announced on the standard
 * error with the object that asked for the memory, so that a test can tell whose handling of it it saw:
 *
 *     failing allocation 123 for /usr/lib/x86_64-linux-gnu/libglib-2.0.so.0
 *
 * With KX_FAILING_ONWARD set as well, the nth call and every one after it fail, as when memory is really short, and
 * each is announced: the last line names the object that was refused last, before the process ended.
 *
 * Calls are counted from the process's first, made while the dynamic loader still starts the libraries, so that what
 * their static constructors allocate is failed in turn too.
 *
 * A program that wants to choose the moment finds kx_refuse_allocations with dlsym instead: while it is switched on,
 * every allocation fails, silently. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static unsigned long calls;
static unsigned long failing; /* 0 when nothing is to fail. */
static int onward;
static int refusing;
static int hasReadSettings;

/* Makes every allocation fail from now on, or none. */
void kx_refuse_allocations(int refuse) {
    refusing = refuse;
}

/* At the first call, which may come before any constructor has run; the environment is there from the start. */
static void ReadFailingCall(void) {
    hasReadSettings = 1;
    const char* nth = getenv("KX_FAILING_ALLOCATION");
    if (nth) failing = strtoul(nth, NULL, 10);
    onward = getenv("KX_FAILING_ONWARD") != NULL;
}

static void WriteText(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

/* Nothing here may allocate: it runs inside the allocator. */
static int FailsNow(const void* caller) {
    if (refusing) {
        errno = ENOMEM;
        return 1;
    }
    if (!hasReadSettings) ReadFailingCall();
    if (failing == 0) return 0;
    ++calls;
    if (onward ? calls < failing : calls != failing) return 0;
    char number[24];
    char* digit = number + sizeof number;
    *--digit = '\0';
    for (unsigned long n = calls; n != 0 || digit == number + sizeof number - 1; n /= 10)
        *--digit = (char)('0' + n % 10);
    Dl_info info;
    const char* object = dladdr(caller, &info) && info.dli_fname ? info.dli_fname : "?";
    WriteText("failing allocation ");
    WriteText(digit);
    WriteText(" for ");
    WriteText(object);
    WriteText("\n");
    errno = ENOMEM;
    return 1;
}

#define CALLER __builtin_extract_return_addr(__builtin_return_address(0))

void* malloc(size_t size) {
    return FailsNow(CALLER) ? NULL : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    return FailsNow(CALLER) ? NULL : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    return FailsNow(CALLER) ? NULL : __libc_realloc(block, size);
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return NULL;
    }
    return FailsNow(CALLER) ? NULL : __libc_realloc(block, total);
}

void* memalign(size_t alignment, size_t size) {
    return FailsNow(CALLER) ? NULL : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return FailsNow(CALLER) ? NULL : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    if (FailsNow(CALLER)) return ENOMEM;
    void* given = __libc_memalign(alignment, size);
    if (!given) return ENOMEM;
    *block = given;
    return 0;
}
