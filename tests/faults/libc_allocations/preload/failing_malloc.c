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
 * every allocation fails, silently. kx_refuse_allocations_after lets a number of allocations pass first, and then
 * refuses the next one alone, or every one from there on; kx_refused_allocations counts the refusals of both.
 * kx_track_allocations(1) starts noting the blocks allocated from then on, and kx_tracked_blocks gives how many of
 * them are still live, so that a program can tell what its calls left behind. */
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
extern void __libc_free(void* block);

static unsigned long calls;
static unsigned long failing; /* 0 when nothing is to fail. */
static int onward;
static int refusing;
static unsigned long passing;  /* While refusing: how many allocations still pass first. */
static int refusingOnward = 1; /* While refusing: whether the refusal goes on after the first. */
static unsigned long refused;
/* The blocks allocated since tracking began, in a table that needs no allocation: open addressing, with a mark
 * where a block was freed. */
enum { kTrackedBlocks = 1 << 18 };
#define FREED_BLOCK ((void*)1)
static void* tracked[kTrackedBlocks];
static size_t trackedCount;
static int isTracking;
static int hasReadSettings;

/* Makes every allocation fail from now on, or none. */
void kx_refuse_allocations(int refuse) {
    refusing = refuse;
    passing = 0;
    refusingOnward = 1;
}

/* Lets `count` allocations pass, then refuses the next, and with `onward` every one after it until
 * kx_refuse_allocations(0). */
void kx_refuse_allocations_after(unsigned long count, int onward) {
    refusing = 1;
    passing = count;
    refusingOnward = onward;
}

unsigned long kx_refused_allocations(void) {
    return refused;
}

void kx_track_allocations(int track) {
    memset(tracked, 0, sizeof tracked);
    trackedCount = 0;
    isTracking = track;
}

size_t kx_tracked_blocks(void) {
    return trackedCount;
}

static size_t SlotOf(const void* block) {
    return ((uintptr_t)block >> 4) * 2654435761u % kTrackedBlocks;
}

/* A table too full to take another block stops tracking, and says so by the largest count there is. */
static void* Taken(void* block) {
    if (!isTracking || !block) return block;
    size_t slot = SlotOf(block);
    for (size_t probes = 0; tracked[slot] != NULL && tracked[slot] != FREED_BLOCK; ++probes) {
        if (probes == kTrackedBlocks) {
            isTracking = 0;
            trackedCount = (size_t)-1;
            return block;
        }
        slot = (slot + 1) % kTrackedBlocks;
    }
    tracked[slot] = block;
    ++trackedCount;
    return block;
}

static void Given(void* block) {
    if (trackedCount == 0 || !block) return;
    size_t slot = SlotOf(block);
    for (size_t probes = 0; tracked[slot] != NULL && probes < kTrackedBlocks; ++probes) {
        if (tracked[slot] == block) {
            tracked[slot] = FREED_BLOCK;
            --trackedCount;
            return;
        }
        slot = (slot + 1) % kTrackedBlocks;
    }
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
        if (passing > 0) {
            --passing;
            return 0;
        }
        if (!refusingOnward) refusing = 0;
        ++refused;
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
    return FailsNow(CALLER) ? NULL : Taken(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    return FailsNow(CALLER) ? NULL : Taken(__libc_calloc(count, size));
}

static void* Reallocate(void* block, size_t size) {
    Given(block);
    void* const moved = __libc_realloc(block, size);
    /* A block that could not be moved is still the caller's, where it was. */
    if (!moved && size != 0) Taken(block);
    return Taken(moved);
}

void* realloc(void* block, size_t size) {
    return FailsNow(CALLER) ? NULL : Reallocate(block, size);
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return NULL;
    }
    return FailsNow(CALLER) ? NULL : Reallocate(block, total);
}

void* memalign(size_t alignment, size_t size) {
    return FailsNow(CALLER) ? NULL : Taken(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return FailsNow(CALLER) ? NULL : Taken(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    if (FailsNow(CALLER)) return ENOMEM;
    void* given = Taken(__libc_memalign(alignment, size));
    if (!given) return ENOMEM;
    *block = given;
    return 0;
}

void free(void* block) {
    Given(block);
    __libc_free(block);
}
