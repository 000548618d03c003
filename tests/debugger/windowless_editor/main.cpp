// An editor without windows, which does what the file "plan" says. For each line "command => anything" it writes
// "command => what it saw" to the file "transcript", so a plan that holds the expected results equals its transcript.
#include <kx/editor.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using std::to_string;

// The commands in kCommands take no parameters and share these globals instead. main refills words
// from each plan line, OnRequest queues frames in arrived, and Await moves the oldest into
// current, which Answer sends back. lastThread is the thread that Place describes, openFile the
// path given in reply to file queries.
HKXCLIENT client;
int hostSocket = -1;
std::string folder, openFile;
std::deque<EditorRequestFrame> arrived;
EditorRequestFrame current;
KXTHREADID lastThread;
std::istringstream words;

// A missing or unreadable word gives 0 or an empty string. "70000" read as int16_t gives 32767 and
// leaves the stream failed, so later reads on that plan line find nothing.
template <class T = int16_t>
T Next() {
    T value{};
    words >> value;
    return value;
}

std::string Rest() {
    std::string text;
    std::getline(words >> std::ws, text);
    return text;
}

std::string NextPath() {
    return folder + Next<std::string>();
}

// Keeps transcripts independent of where they are made: with the folder "/t/", "/t/a.kxs" becomes
// "a.kxs", while "/u/a.kxs" stays whole.
std::string Short(std::string path) {
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

// File queries are answered on the spot and don't show up in Await. Other frames are copied and
// stay unanswered until the plan says "answer" or "next".
void OnRequest(HKXCLIENT, intptr_t, EditorRequestFrame* frame) {
    if (frame->request != KXE_QUERYFILE) return arrived.push_back(*frame);
    openFile.copy(frame->path, sizeof frame->path - 1);
    frame->modified = 1;
    _KXANSWERREQUEST(client, frame);
}

// Gives "module:line" for lastThread, or the bare status number if the thread can't be read.
// lastThread must be set before, by a break in Await or by PlaceOfCurrentThread.
std::string Place() {
    KXTHREADINFO info{};
    char module[MOX_NAME_SIZE] = "";
    if (const MOXSTATUS status = _KXGETTHREADINFO(client, lastThread, &info)) return to_string(status);
    _KXGETMODULENAME(client, info.module, module);
    return module + (':' + to_string(info.line));
}

std::string LastError() {
    ErrorRecord error;
    KXGETERRORINFO(client, &error);
    return to_string(error.code) + '@' + to_string(error.line);
}

std::string Await() {
    // One dispatch can bring several frames, or just file queries that OnRequest has already
    // answered, so the queue is checked before each wait.
    while (arrived.empty()) {
        pollfd readable{_KXREQUESTDESCRIPTOR(client), POLLIN, 0};
        poll(&readable, 1, -1);
        _KXDISPATCHREQUESTS(client);
    }
    current = arrived.front();
    arrived.pop_front();
    switch (current.request) {
        case KXE_RUNSTARTING: return "starting " + Short(current.path);
        case KXE_RUNFINISHED: return current.failed ? "failed " + LastError() : "finished";
        case KXE_BREAK:
            lastThread = current.thread;
            return "code " + to_string(current.code) + " state " + to_string(current.state) + ' ' + Place();
        case KXE_EDITFILE: return "edit " + Short(openFile = current.path);
        default: return "request " + to_string(current.request);
    }
}

// Sends back the frame that Await took last, so an "await" has to come first. "answer" without a
// number sends 0.
void Answer(int16_t result = 0) {
    current.result = result;
    _KXANSWERREQUEST(client, &current);
}

// Adds one variable to the string behind data. An array a with bounds 0 to 3 and 4 children gives
// "a(0..3)#4", a number 5 gives "n=5", and a text with 10 of its 300 characters present gives
// "s=10 of 300". A number 0 isn't shown.
void Show(intptr_t data, const KXVARIABLE* variable) {
    std::ostringstream shown;
    shown << variable->name;
    for (int i = 0; i < variable->dimensionCount; ++i)
        shown << '(' << variable->bounds[i].lower << ".." << variable->bounds[i].upper << ')';
    if (variable->childCount) shown << '#' << variable->childCount;
    if (variable->number != 0) shown << '=' << variable->number;
    if (variable->wholeLength > variable->textLength) {
        shown << '=' << variable->textLength << " of " << variable->wholeLength;
    } else if (variable->textLength) {
        shown << "='" << variable->text << '\'';
    }
    if (variable->status) shown << variable->status;
    std::string& all = *reinterpret_cast<std::string*>(data);
    all += (all.empty() ? "" : " ") + (shown.str().empty() ? "-" : shown.str());
}

// data carries the address of a local string, so list must finish its calls of Show before it
// returns. On a nonzero status the text gathered so far is dropped.
std::string Shown(const std::function<MOXSTATUS(intptr_t)>& list) {
    std::string all;
    const MOXSTATUS status = list(reinterpret_cast<intptr_t>(&all));
    return status ? to_string(status) : all;
}

/// A scope, a name and steps.
std::string ShownAtPath(bool wantsChildren) {
    const auto scope = Next<uint16_t>();
    const auto name = Next<std::string>();
    std::vector<uint16_t> steps;
    // Takes numbers up to the end of the line or the first other word: "value 2 a 1 3" means scope
    // 2, name a, steps 1 and 3.
    for (uint16_t step; words >> step;) steps.push_back(step);
    const KXVARIABLEPATH path{scope, name.c_str(), steps.data(), static_cast<uint16_t>(steps.size())};
    return Shown([&](intptr_t data) {
        return wantsChildren ? _KXLISTCHILDREN(client, &path, Show, data) : _KXGETVALUES(client, &path, 1, Show, data);
    });
}

std::string SetBreakpoint() {
    HMOXMODULE module = 0;
    const int slot = Next();
    if (const int status = __KXRPC(client, KXM_RPCLOAD, 0, nullptr, NextPath().c_str(), &module))
        return to_string(status);
    BreakpointLocation location{module, Next<uint16_t>()};
    if (const int status = __KXRPC(client, KXM_RPCBREAKPOINT, 0, nullptr, slot, &location, 6, MOX_BREAKPOINT_SET))
        return to_string(status);
    // Emptied so that the printed line is the one the client reports back, not the one asked for.
    location = {};
    _KXGETBREAKPOINT(client, static_cast<int16_t>(slot), &location);
    return "line " + to_string(location.line);
}

std::string Unload() {
    HMOXMODULE module = 0;
    if (const MOXSTATUS status = _KXFINDMODULE(client, Rest().c_str(), &module)) return to_string(status);
    return to_string(__KXRPC(client, KXM_RPCUNLOAD, 0, nullptr, module));
}

std::string PlaceOfCurrentThread() {
    const MOXSTATUS status = _KXGETCURRENTTHREAD(client, &lastThread);
    return status ? to_string(status) : Place();
}

/// Asks until a running script has come to a place.
std::string Reach() {
    const std::string wanted = Rest();
    // Each pass is a fresh query without a pause. The alive test ends the loop when the client has
    // gone.
    while (_ISKXCLIENTALIVE(client) && PlaceOfCurrentThread() != wanted) {
    }
    return "";
}

std::string Host() {
    char product[32] = "?";
    _KXGETCLIENTNAME(client, product, sizeof product);
    return product + (' ' + to_string(_KXGETCLIENTHWND(client)));
}

std::string Settings() {
    char title[32] = "", version[64] = "", help[260] = "kx.hlp", settings[8] = "kx.ini", directory[261] = "";
    KXFONT font{.face = "Sans", .points = 9};
    KXPLACEMENT placement{.width = 640};
    _KXGETCLIENTTITLE(client, title, sizeof title);
    _KXGETCLIENTBINARYVERSION(client, version, sizeof version);
    _KXGETHELPFILENAME(client, help, sizeof help);
    _KXGETINIFILENAME(client, settings, sizeof settings);
    _KXGETCURRENTDIR(client, directory, sizeof directory);
    _KXGETCLIENTFONT(client, &font);
    _KXGETEDITORPLACEMENT(client, &placement);
    // With "/." appended the working directory itself matches folder: "/t" becomes "/t/." and is
    // shown as ".".
    return std::string{title} + '|' + version + '|' + help + '|' + settings + '|' +
           Short(directory + std::string{"/."}) + '|' + font.face + to_string(font.points) + '|' +
           to_string(placement.width);
}

std::string SendBytes() {
    std::string bytes;
    for (unsigned byte; words >> std::hex >> byte;) bytes += static_cast<char>(byte);
    words >> std::dec;
    return write(hostSocket, bytes.data(), bytes.size()) == std::ssize(bytes) ? "" : "not sent";
}

// An empty result means nothing to report, so calls without a value are followed by an empty
// string. A name that isn't listed makes at() throw.
const std::map<std::string, std::function<std::string()>> kCommands = {
    {"file", [] { return Short(openFile); }},
    {"await", Await},
    {"answer", [] { return Answer(Next()), ""; }},
    {"next",
     [] {
         const std::string request = Await();
         return Answer(), request;
     }},
    {"announce", [] { return _KXSETEDITORHWND(client, Next()), ""; }},
    {"modal", [] { return _KXSETEDITORMODAL(client, Next()), ""; }},
    {"state", [] { return KXRUNSTATE(client, Next()), ""; }},
    {"query", [] { return to_string(KXRUNSTATE(client, KXRS_QUERY)); }},
    {"stop", [] { return KXRUNSTATE(client, KXRS_STOPPED), _KXSTOP(client), ""; }},
    {"run",
     [] {
         // Read in its own statement, because the evaluation order of a call's arguments is
         // unspecified and Next() could otherwise take the path's word.
         const std::string path = NextPath();
         return to_string(_KXRUN(client, path.c_str(), "args", Next()));
     }},
    {"compile", [] { return KXCOMPILE(client, NextPath().c_str(), KX_COMPILE_CONVERT) ? "ok" : LastError(); }},
    {"check",
     [] {
         std::string text;
         for (int comments = Next(); comments > 0; --comments) text += "'" + std::string(200, '-') + '\n';
         text += "Sub Main\n" + Rest() + "\nEnd Sub\n";
         return KXCOMPILEBUFFER(client, text.data(), text.size(), KX_COMPILE_CHECK_ONLY | KX_COMPILE_DECLARED_CALLS)
                    ? "ok"
                    : LastError();
     }},
    {"source",
     [] {
         char path[KX_PATH_SIZE];
         return _KXGETFULLPATHNAME(client, Rest().c_str(), path), Short(path);
     }},
    {"break", SetBreakpoint},
    {"clear",
     [] {
         return to_string(__KXRPC(client, KXM_RPCBREAKPOINT, 0, nullptr, Next(), nullptr, 0, MOX_BREAKPOINT_CLEAR));
     }},
    {"unload", Unload},
    {"place", Place},
    {"current", PlaceOfCurrentThread},
    {"reach", Reach},
    {"error", LastError},
    {"reset", [] { return to_string(KXRESETERRORINFO(client)); }},
    {"reported", [] { return _KXERRORHASBEENREPORTED(client), ""; }},
    {"host", Host},
    {"raise", [] { return _KXRAISECLIENT(client), ""; }},
    {"list", [] { return Shown([](intptr_t data) { return _KXLISTVARIABLES(client, Next(), Show, data); }); }},
    {"children", [] { return ShownAtPath(true); }},
    {"value", [] { return ShownAtPath(false); }},
    {"settings", Settings},
    {"alive", [] { return to_string(_ISKXCLIENTALIVE(client)); }},
    {"send", SendBytes},
};

}  // namespace

int main(int, char** argv) {
    for (char** word = argv + 1; *word; ++word) {
        const std::string argument = *word;
        if (argument.starts_with("-!")) hostSocket = std::stoi(argument.substr(2));
        if (argument.starts_with("-f")) openFile = argument.substr(2);
    }
    if (_KXCONNECT(hostSocket, OnRequest, 0, &client) != 0) return 1;
    char here[KX_LONG_PATH_SIZE];
    folder = std::string{getcwd(here, sizeof here)} + '/';

    std::ifstream plan{"plan"};
    std::ofstream transcript{"transcript"};
    for (std::string line; std::getline(plan, line);) {
        // The expected result is cut off here and the real one written in its place, so a line
        // such as "alive => 1" comes out unchanged when it holds.
        const std::string command = line.substr(0, line.find(" => "));
        words = std::istringstream{command};
        const auto name = Next<std::string>();
        const std::string result = name.empty() || name == "die" ? "" : kCommands.at(name)();
        // std::endl flushes, which "die" relies on: SIGKILL leaves no chance to write out buffered
        // text.
        transcript << command << (result.empty() ? "" : " => ") << result << std::endl;
        if (name == "die") raise(SIGKILL);
    }
    _KXDISCONNECT(client);
}
