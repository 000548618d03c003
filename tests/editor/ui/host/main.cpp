// A host for an editor that lives in the test's own process.
//
// It obeys the datagrams that come to the socket "host" of the current folder, and prints its answers. It also names
// itself as the editor, and when it is started as that, passes its end of the link on to the socket "editor".
#include <kx/host.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Until `main` has opened the socket, -1 makes `recv` fail, and `ObeyCommand` returns without
// doing anything.
int commands = -1;

// The kernel gives the receiver a descriptor of its own for the same link, so the link survives
// the end of this process. The result serves as exit status: 0 when sent, 1 when not.
int PassLinkOn(int link) {
    sockaddr_un address{AF_UNIX, "editor"};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof link)]{};
    msghdr message{
        .msg_name = &address, .msg_namelen = sizeof address, .msg_control = control, .msg_controllen = sizeof control};
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    *header = {.cmsg_len = CMSG_LEN(sizeof link), .cmsg_level = SOL_SOCKET, .cmsg_type = SCM_RIGHTS};
    memcpy(CMSG_DATA(header), &link, sizeof link);
    return sendmsg(socket(AF_UNIX, SOCK_DGRAM, 0), &message, 0) < 0;
}

// Prints one line per run, such as "ended 0" or "failed 13 reported", for the test to wait for.
void Run(HKXCLIENT client, const char* path, const char* arguments, uint16_t flags) {
    const int succeeded = KXRUN(client, path, arguments, 0, flags);
    ErrorRecord error{};
    KXGETERRORINFO(client, &error);
    printf("%s %d%s\n", succeeded ? "ended" : "failed", error.code, error.reported ? " reported" : "");
}

// Takes at most one datagram and never blocks. The last byte stays zero, so a command ends
// properly and is cut at 511 bytes. `command` is a copy because "file?" reuses the buffer for its
// answer.
void ObeyCommand(HKXCLIENT client) {
    char buffer[512]{};
    if (recv(commands, buffer, sizeof buffer - 1, MSG_DONTWAIT) <= 0) return;
    const std::string command = buffer;
    if (command.starts_with("run ")) Run(client, buffer + 4, "", 0);
    if (command.starts_with("edit ")) printf("edit %d\n", KXEDIT(client, buffer + 5));
    if (command == "may end?") printf("may end %d\n", KXOKAYTOTERMINATE(client, 0));
    if (command == "shut down") KXSHUTDOWNEDITOR(client);
    if (uint8_t modified = 0; command == "file?" && KXQUERYEDITFILE(client, buffer, sizeof buffer, &modified) == 0) {
        printf("file %s %d\n", buffer, modified);
    }
}

intptr_t WindowProcedure(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) {
    if (code == KXM_RUN) {
        const auto* run = reinterpret_cast<KXRUNBLOCK*>(argument);
        Run(run->header.client, run->path, run->arguments, static_cast<uint16_t>(run->flags));
    }
    if (code == KXM_STOP) KXSIGNAL(reinterpret_cast<HostMessageBlock*>(argument)->client, MOX_HALTED);
    if (code == KXM_GETINIFILE) strcpy(reinterpret_cast<KXPATHBLOCK*>(argument)->path, "./host.ini");
    return DEFKXMPROC(window, message, code, argument);
}

// A running script holds up the loop in `main`, so commands sent meanwhile are picked up here.
// Returning the code unchanged leaves the script's course alone.
MOXSTATUS OnStatement(HKXCLIENT client, intptr_t, MOXSTATUS code) {
    ObeyCommand(client);
    return code;
}

int16_t Console(const StringDescr* text, StringDescr*) {
    printf("%.*s\n", text->length, MOXDESCRTEXT(text));
    return 0;
}

double Twice(double number) {
    return 2 * number;
}

}  // namespace

int main(int argc, char** argv) {
    // The number follows a prefix of two characters: "xx7" gives descriptor 7.
    if (argc > 1) return PassLinkOn(atoi(argv[1] + 2));

    // A pipe would otherwise be fully buffered, and the test would not see a line while the host
    // runs.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("KX_EDITOR", argv[0], 1);
    const sockaddr_un address{AF_UNIX, "host"};
    commands = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A host that ran here before leaves its socket's name behind, and `bind` refuses a name that
    // exists.
    unlink(address.sun_path);
    if (bind(commands, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;

    HKXCLIENT client = nullptr;
    KXINITIATE(KXCREATEWINDOW(WindowProcedure, "Test host", 0), 0, OnStatement, Console, nullptr, &client);
    const MOXTYPE types[] = {MOX_TYPE_DOUBLE, MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL};
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "Twice", 1, types, MOX_PROC_ROUTINE(Twice), 0);
    // Comes after `bind`, so that commands can arrive by the time the editor's side gets its link.
    KXEDIT(client, nullptr);
    for (;;) {
        KXDISPATCH(10);
        ObeyCommand(client);
    }
}
