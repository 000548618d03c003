// refused_start_host: a host, through the public headers alone, whose first KXINITIATE is refused memory part way, and
// which then does what a careful host does: asks for the text of error 7 and for the error record, ends the client it
// may have, reads its data, and tries to compile and run a text, all with no client named. Then memory comes back, and
// it starts a client afresh, runs a script and ends it. Run it with the failing allocator preloaded, as
//
//     refused_start_host N once|onward
//
// KXINITIATE's first N allocations pass; the next is refused, alone or with every one after it until memory comes back.
// Without the allocator it exits 2.
//
// It does so first before any client was ever made, then eight times more, once the first client has made what lasts
// as long as the library. It writes the name of each round, then one line for each call, "name result", and last
// whether KXINITIATE met the refusal at all; at the end, how many of the blocks of the C heap allocated over all the
// rounds are still live, and what the mappings below 2 GiB, where script storage lives, grew by.
#include <dlfcn.h>
#include <fcntl.h>
#include <kx/host.h>
#include <kx/window.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/faults/libc_allocations/standard_output.h"

namespace {

void Note(const char* call, long result) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %ld\n", call, result);
    if (length > 0) Write({line, static_cast<size_t>(length)});
}

int16_t Console(const StringDescr* text, StringDescr*) {
    Write({MOXDESCRTEXT(text), text->length});
    Write("\n");
    return 0;
}

MOXSTATUS OnStatement(HKXCLIENT, intptr_t, MOXSTATUS code) {
    return code;
}

intptr_t WindowProcedure(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) {
    return DEFKXMPROC(window, message, code, argument);
}

/// The bytes mapped below 2 GiB, from /proc/self/maps, read without allocating.
long LowMappedBytes() {
    static char maps[1 << 16];
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return -1;
    size_t length = 0;
    for (ssize_t got = 0; length < sizeof maps - 1; length += static_cast<size_t>(got)) {
        got = read(file, maps + length, sizeof maps - 1 - length);
        if (got <= 0) break;
    }
    close(file);
    maps[length] = '\0';
    constexpr unsigned long kLowLimit = 1ul << 31;
    long bytes = 0;
    for (char* line = maps; *line != '\0';) {
        char* end = nullptr;
        const unsigned long start = std::strtoul(line, &end, 16);
        const unsigned long finish = std::strtoul(end + 1, nullptr, 16);
        if (finish <= kLowLimit) bytes += static_cast<long>(finish - start);
        char* const next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return bytes;
}

/// Enough rounds that what lasts has been made and the tables' growth evens out.
constexpr int kLaterRounds = 8;

/// It uses the names that every client has, which a run of a text requires to be declared.
constexpr std::string_view kScript =
    "Sub Main\n    Print \"ABC\" & Str$(6 * 7) & Str$(TRUE) & Str$(FALSE)\n"
    "    If FALSE Then qzRunScript \"none\", \"\"\nEnd Sub\n";

void (*trackAllocations)(int) = nullptr;
size_t (*trackedBlocks)() = nullptr;
void (*refuseAfter)(unsigned long, int) = nullptr;
void (*refuse)(int) = nullptr;
unsigned long (*refused)() = nullptr;

/// Starts a client with KXINITIATE's first `passing` allocations passing, and goes on as a careful host does, with the
/// memory that is left; then memory comes back.
void StartRefused(HKXWINDOW window, const char* round, unsigned long passing, bool onward) {
    Write(round);
    Write("\n");
    const unsigned long refusedBefore = refused();

    HKXCLIENT client = nullptr;
    refuseAfter(passing, onward);
    const MOXSTATUS started = KXINITIATE(window, 0, OnStatement, Console, nullptr, &client);
    const bool wasRefused = refused() != refusedBefore;
    Note("KXINITIATE", started);
    Note("client", client != nullptr);
    if (started == 0) {
        refuse(0);
        Note("KXRUNBUFFER-started", KXRUNBUFFER(client, kScript.data(), static_cast<uint32_t>(kScript.size())));
        Note("KXTERMINATE-started", KXTERMINATE(client, 0));
    } else {
        char text[128];
        const int16_t length = KXGETERRORTEXT(nullptr, 7, text, sizeof text);
        Write("KXGETERRORTEXT |");
        Write({text, static_cast<size_t>(length > 0 ? length : 0)});
        Write("|\n");
        ErrorRecord error{};
        Note("KXGETERRORINFO", KXGETERRORINFO(nullptr, &error));
        Note("KXTERMINATE", KXTERMINATE(nullptr, 0));
        intptr_t data = 0;
        Note("KXGETCLIENTINSTANCEDATA", KXGETCLIENTINSTANCEDATA(nullptr, &data));
        const auto size = static_cast<uint32_t>(kScript.size());
        Note("KXRUNBUFFER", KXRUNBUFFER(nullptr, kScript.data(), size));
        Note("KXCOMPILEBUFFER", KXCOMPILEBUFFER(nullptr, kScript.data(), size, 0));
        refuse(0);
    }

    // Memory is back: a client starts as if nothing had happened.
    client = nullptr;
    Note("KXINITIATE-again", KXINITIATE(window, 0, OnStatement, Console, nullptr, &client));
    Note("KXRUNBUFFER-again", KXRUNBUFFER(client, kScript.data(), static_cast<uint32_t>(kScript.size())));
    Note("KXTERMINATE-again", KXTERMINATE(client, 0));
    Note("refused", wasRefused);
}

}  // namespace

int main(int count, char** arguments) {
    refuseAfter = reinterpret_cast<void (*)(unsigned long, int)>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations_after"));
    refuse = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations"));
    refused = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "kx_refused_allocations"));
    trackAllocations = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "kx_track_allocations"));
    trackedBlocks = reinterpret_cast<size_t (*)()>(dlsym(RTLD_DEFAULT, "kx_tracked_blocks"));
    if (!refuseAfter || !refuse || !refused || !trackAllocations || !trackedBlocks || count != 3) return 2;
    const unsigned long passing = std::strtoul(arguments[1], nullptr, 10);
    const bool onward = std::string_view{arguments[2]} == "onward";

    const HKXWINDOW window = KXCREATEWINDOW(WindowProcedure, "refused_start_host", 0);
    if (!window) return 3;
    trackAllocations(1);
    const long lowBefore = LowMappedBytes();
    // First before any client was ever made, as the host meets it; then once the library has made what lasts.
    StartRefused(window, "first", passing, onward);
    for (int round = 0; round < kLaterRounds; ++round) StartRefused(window, "later", passing, onward);
    Note("blocks-left", static_cast<long>(trackedBlocks()));
    trackAllocations(0);
    Note("low-grown", LowMappedBytes() - lowBefore);
    Note("KXDESTROYWINDOW", KXDESTROYWINDOW(window));
    return 0;
}
