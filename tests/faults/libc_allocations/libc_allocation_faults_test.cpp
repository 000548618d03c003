// Fails each allocation that a host makes through the C library in turn, its own, the engine's and the codec's, from
// the first that the loader makes: once, and from there on, as when memory is really short. kxhost runs or compiles a
// small script; api_host goes through the engine calls and the host calls itself; plugin_host loads the library when it
// needs it. The failure ends the call with error 7, or is got over; it never kills the host, hangs it or leaves a file
// behind, and a script file that a compile or a run writes is afterwards either the old file or the whole new one.
//
// GLib, under the compound-file codec, ends the process when it runs out of memory, and the dynamic loader does so
// when it is refused memory late in loading the codec: those points may end by a signal or exit 127. A few in GLib's
// own start-up never end at all, as its slice allocator waits on a lock that it holds itself.
#include <gmock/gmock.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <kx/entry_table.h>
#include <kx/storage.h>

#include "engine/core/exports/entries.h"
#include "platform/docfile/storage.h"
#include "platform/files/descriptor.h"
#include "tests/support/locations.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

constexpr const char* kScript = R"(Sub Main
    Dim s As String, i As Integer
    For i = 1 To 3
        s = s & Chr$(64 + i)
    Next
    Print s; " "; Command$; " "; Format$(12.5, "0.00")
End Sub
)";
constexpr const char* kOutput = "ABC a b 12.50\n";

/// Far beyond what a run takes, which is a fraction of a second; a child still running then is stuck.
constexpr int kTimeLimitMilliseconds = 3'000;

struct Outcome {
    pid_t process = 0;
    bool timedOut = false;
    int signal = 0;
    int status = 0;
    std::string output;
    std::string errors;
    std::string failedFor;    ///< The object whose allocation failed; empty when the run made fewer allocations.
    std::string lastRefused;  ///< The object that was refused last, leaving out the C library's own requests.
};

/// Which allocations fail: the nth alone, or the nth and every one after it.
struct Fault {
    size_t nth = 0;
    bool onward = false;
};

std::string Contents(const platform::Descriptor& file) {
    lseek(file.get(), 0, SEEK_SET);
    return file.readToEnd().value_or("");
}

/// Runs the built `program` in `folder` with the failing allocator preloaded, and its allocations failing as `fault`
/// says.
Outcome RunFailing(const ScratchFolder& folder, const char* program, Fault fault, std::vector<std::string> arguments) {
    const platform::Descriptor streams[] = {platform::Descriptor{memfd_create("in", MFD_CLOEXEC)},
                                            platform::Descriptor{memfd_create("out", MFD_CLOEXEC)},
                                            platform::Descriptor{memfd_create("errors", MFD_CLOEXEC)}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int number = 0; number < 3; ++number)
        posix_spawn_file_actions_adddup2(&actions, streams[number].get(), number);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    // A group of its own, so that a program stuck in a child of its own is stopped whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    arguments.insert(arguments.begin(), BuiltPath(program));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {"LD_PRELOAD=" + BuiltPath("tests/kx_failing_malloc.so"),
                                         "KX_FAILING_ALLOCATION=" + std::to_string(fault.nth)};
    if (fault.onward) settings.emplace_back("KX_FAILING_ONWARD=1");
    for (char** setting = environ; *setting; ++setting) {
        const std::string_view name{*setting};
        if (!name.starts_with("LD_PRELOAD=") && !name.starts_with("KX_FAILING_")) settings.emplace_back(name);
    }
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int failure = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(failure, 0);
    if (failure != 0) return {};

    Outcome outcome{.process = child};
    const platform::Descriptor watch{static_cast<int>(syscall(SYS_pidfd_open, child, 0))};
    pollfd ended{.fd = watch.get(), .events = POLLIN, .revents = 0};
    if (poll(&ended, 1, kTimeLimitMilliseconds) == 0) {
        outcome.timedOut = true;
        kill(-child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.output = Contents(streams[1]);
    outcome.errors = Contents(streams[2]);

    // The notes of the allocator are taken out of what the program wrote. The C library asks for memory for its
    // callers (GLib's printf, for one), so the last refusal that is not its own says whose handling ended the process.
    static const std::regex kNote{"failing allocation ([0-9]+) for ([^\n]*)\n"};
    std::string errors;
    std::string_view rest = outcome.errors;
    std::match_results<std::string_view::const_iterator> note;
    for (; std::regex_search(rest.begin(), rest.end(), note, kNote);
         rest.remove_prefix(note.position() + note.length())) {
        if (outcome.failedFor.empty()) {
            EXPECT_EQ(note[1].str(), std::to_string(fault.nth));
            outcome.failedFor = note[2].str();
        }
        if (outcome.lastRefused.empty() || note[2].str().find("/libc.so") == std::string::npos)
            outcome.lastRefused = note[2].str();
        errors += note.prefix().str();
    }
    outcome.errors = errors + std::string{rest};
    return outcome;
}

using Streams = std::map<std::string, std::string>;

/// The streams of a script file, by name; nothing when it cannot be read.
std::optional<Streams> StreamsOf(const std::string& path) {
    platform::Storage storage;
    if (storage.open(path, platform::Storage::Access::Read) != platform::StorageError::None) return std::nullopt;
    Streams streams;
    for (const std::string& name : storage.streamNames()) streams[name] = *storage.stream(name);
    return streams;
}

/// The summary is written anew with the time of the compile: it has to be there, but need not be the same.
bool HasTheSameStreams(const Streams& streams, const Streams& expected) {
    if (streams.size() != expected.size()) return false;
    for (const auto& [name, bytes] : expected) {
        const auto found = streams.find(name);
        if (found == streams.end() || (name != KX_SUMMARY_STREAM && found->second != bytes)) return false;
    }
    return true;
}

/// Compiles `source` into `output` with memory enough, and gives the streams written: the three of a script file.
Streams CompileWhole(const ScratchFolder& folder, const char* source, const char* output) {
    const Outcome made = RunFailing(folder, "bin/kxhost", {}, {"compile", source, "-o", output});
    EXPECT_EQ(made.status, 0) << made.errors;
    Streams streams = StreamsOf(folder.path(output)).value_or(Streams{});
    EXPECT_EQ(streams.size(), 3u);
    return streams;
}

Streams WithoutBinary(Streams streams) {
    std::erase_if(streams, [](const auto& stream) { return stream.first.starts_with(KX_BINARY_STREAM_PREFIX); });
    return streams;
}

bool IsOneOf(const std::string& object, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (object.find(name) != std::string::npos) return true;
    return false;
}

/// Whether the object ends the process when it is refused memory.
bool AbortsByDesign(const std::string& object) {
    return IsOneOf(object, {"/libglib-2.0.so", "/libgobject-2.0.so", "/libgsf-1.so", "/ld-linux"});
}

bool EndedByDesign(const Outcome& outcome) {
    return outcome.signal != 0 || outcome.status == 127;
}

/// Checks how one point ended. Gives whether it failed at all.
bool CheckPoint(const Outcome& outcome, std::string_view expectedOutput) {
    if (outcome.failedFor.empty()) return false;
    SCOPED_TRACE("failed for " + outcome.failedFor + ", last for " + outcome.lastRefused +
                 "; errors: " + outcome.errors);
    // The codec's exceptions need no thread-local data that the loader would have to allocate.
    EXPECT_THAT(outcome.errors, testing::Not(testing::HasSubstr("thread-local data")));
    if (outcome.timedOut) {
        EXPECT_THAT(outcome.lastRefused, testing::HasSubstr("/libglib-2.0.so"));
    } else if (EndedByDesign(outcome)) {
        EXPECT_TRUE(AbortsByDesign(outcome.lastRefused)) << "signal " << outcome.signal;
    } else if (outcome.status == 0) {
        EXPECT_EQ(outcome.output, expectedOutput);
    } else {
        // One line that says it was error 7, after what the script printed before it.
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("[^\n]*error 7[:)][^\n]*\n"));
        EXPECT_THAT(std::string{expectedOutput}, testing::StartsWith(outcome.output));
    }
    return true;
}

/// kxhost failing once, or from the nth allocation on.
class LibcAllocationFaults : public testing::TestWithParam<bool> {
protected:
    LibcAllocationFaults() { folder.write("script.kxs", kScript); }

    const ScratchFolder folder;
};

TEST_P(LibcAllocationFaults, Running) {
    size_t nth = 1;
    for (; !testing::Test::HasFailure(); ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        const Outcome outcome = RunFailing(folder, "bin/kxhost", {nth, GetParam()}, {"run", "script.kxs", "a", "b"});
        if (!CheckPoint(outcome, kOutput)) break;
    }
    EXPECT_GT(nth, 500u);
}

INSTANTIATE_TEST_SUITE_P(, LibcAllocationFaults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "FromThenOn" : "Once"; });

/// How many shards, run at once, share the points of a compile and of api_host; each is a process at every point.
constexpr int kCompilingShards = 6;
constexpr int kApiHostShards = 8;

/// A compile loads the codec, whose libraries take most of the time: its points are dealt out to shards that run at
/// once.
class CompilingAllocationFaults : public testing::TestWithParam<std::tuple<bool, int>> {
protected:
    static constexpr int kShards = kCompilingShards;

    CompilingAllocationFaults() {
        folder.write("script.kxs", kScript);
        compiled = CompileWhole(folder, "script.kxs", "out.kxs");
        goodFile = folder.read("out.kxs");
    }

    const ScratchFolder folder;
    std::string goodFile;  ///< What a compile writes when nothing fails; each point compiles over it.
    Streams compiled;
};

TEST_P(CompilingAllocationFaults, KeepsTheOldFileUnlessItSucceeds) {
    const auto [onward, shard] = GetParam();
    size_t nth = 1 + shard;
    for (; !testing::Test::HasFailure(); nth += kShards) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        folder.write("out.kxs", goodFile);
        const Outcome outcome =
            RunFailing(folder, "bin/kxhost", {nth, onward}, {"compile", "script.kxs", "-o", "out.kxs"});
        if (!CheckPoint(outcome, "")) break;
        if (outcome.status == 0 && outcome.signal == 0 && !outcome.timedOut) {
            const auto written = StreamsOf(folder.path("out.kxs"));
            ASSERT_TRUE(written);
            EXPECT_TRUE(HasTheSameStreams(*written, compiled));
        } else {
            EXPECT_EQ(folder.read("out.kxs"), goodFile);
        }
        // The copy that is compiled beside the output goes, even when the codec's libraries end the compile; only a
        // process that was stopped for hanging cannot remove it.
        const std::string copy = ".kxhost-" + std::to_string(outcome.process) + ".kxs";
        if (outcome.timedOut) {
            std::remove(folder.path(copy).c_str());
        } else {
            EXPECT_FALSE(folder.has(copy));
        }
    }
    EXPECT_GT(nth, 500u);
}

INSTANTIATE_TEST_SUITE_P(, CompilingAllocationFaults,
                         testing::Combine(testing::Bool(), testing::Range(0, kCompilingShards)),
                         [](const testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string{std::get<0>(info.param) ? "FromThenOn" : "Once"} + "Shard" +
                                    std::to_string(std::get<1>(info.param));
                         });

/// A host that loads the library while memory is short, once or from then on: the library's own start-up, and the C++
/// runtime's that it carries, meet the lack first.
class PluginAllocationFaults : public testing::TestWithParam<bool> {};

TEST_P(PluginAllocationFaults, LoadingTheLibraryNeverEndsTheHost) {
    const ScratchFolder folder;
    const std::string library = BuiltPath("lib/libKX220E.so");
    bool hasLoaded = false;
    size_t nth = 1;
    for (; !testing::Test::HasFailure(); ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        const Outcome outcome = RunFailing(folder, "tests/plugin_host", {nth, GetParam()}, {library});
        if (outcome.failedFor.empty()) break;
        SCOPED_TRACE("failed for " + outcome.failedFor + ", last for " + outcome.lastRefused +
                     "; errors: " + outcome.errors);
        if (EndedByDesign(outcome) || outcome.timedOut) {
            // Only before the library is there: the loader ends the process when it is refused memory, and so does
            // the C library's own dlopen, which does not check every allocation of its error state.
            EXPECT_EQ(outcome.output, "");
            const bool isTheirs = IsOneOf(outcome.failedFor, {"/ld-linux", "/libc.so"}) ||
                                  IsOneOf(outcome.lastRefused, {"/ld-linux", "/libc.so"});
            EXPECT_TRUE(isTheirs) << "signal " << outcome.signal;
            continue;
        }
        EXPECT_EQ(outcome.status, 0);
        EXPECT_THAT(outcome.output,
                    testing::AnyOf("not loaded\n", "loaded\nMOXINITIATEEX 0\n", "loaded\nMOXINITIATEEX 7\n"));
        hasLoaded = hasLoaded || outcome.output.starts_with("loaded");
    }
    EXPECT_TRUE(hasLoaded);
    EXPECT_GT(nth, 50u);
}

INSTANTIATE_TEST_SUITE_P(, PluginAllocationFaults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "FromThenOn" : "Once"; });

// A refusal while the loader maps the library may leave it without the library's folder noted; the library finds its
// back ends all the same, once memory is there again.
TEST(PluginLoadAllocationFaults, TheLibraryFindsItsBackEndsAfterALoadThatWasShortOfMemory) {
    const ScratchFolder folder;
    folder.write("script.bas", kScript);
    CompileWhole(folder, "script.bas", "script.kxs");
    const std::string library = BuiltPath("lib/libKX220E.so");
    size_t inLoader = 0;
    for (size_t nth = 1; !testing::Test::HasFailure(); ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        const Outcome outcome = RunFailing(folder, "tests/plugin_host", {nth, false}, {library, "script.kxs"});
        SCOPED_TRACE("failed for " + outcome.failedFor + "; errors: " + outcome.errors);
        // Past the load, the points are those of the test above.
        if (!IsOneOf(outcome.failedFor, {"/ld-linux", "/libc.so"})) break;
        ++inLoader;
        if (EndedByDesign(outcome) && outcome.output.empty()) continue;
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0);
        if (outcome.output.starts_with("loaded")) {
            EXPECT_THAT(outcome.output, testing::EndsWith("KXISSCRIPT 1 0\n"));
        }
    }
    EXPECT_GT(inLoader, 5u);
}

// The shared empty descriptor is made on first use; a host that meets that with no memory must be told so, and keep its
// string. Without the preloaded allocator refusing, string_host has nothing to show, and says so by exit 2.
TEST(StringHostAllocationFaults, SettingAStringWhenTheSharedEmptyDescriptorCannotBeMadeGivesSevenAndChangesNothing) {
    const ScratchFolder folder;
    const Outcome outcome = RunFailing(folder, "tests/string_host", {}, {});
    EXPECT_EQ(outcome.signal, 0) << outcome.errors;
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output,
              "refusing: 7 \"abc\" as it was, 0 pages taken\n"
              "allowing: 0 \"wxyz\" changed, 1 pages taken\n"
              "the shared empty descriptor was made\n");
}

constexpr const char* kApiScript = R"(Sub Main
    Dim s As String, i As Integer
    For i = 1 To 3
        s = s & Chr$(64 + i)
    Next
    Print s; " "; Command$; " "; Format$(12.5, "0.00")
    If Command$ = "fail" Then Error 11
End Sub
)";

/// Objects made by New and by a variable declared As New, in a statement that may fail.
constexpr const char* kObjectsScript = R"(Sub Main
    Dim made As New Counter, kept As Counter
    Set kept = New Counter
    Print "ABC objects" & Str$(made.Add(2) + kept.Add(3))
End Sub
)";

/// What api_host writes when nothing fails: each call with its result, and what the scripts print.
constexpr const char* kApiHostOutput =
    "MOXINITIATEEX 0\nMOXSETUSERIOCALLBACK 0\nMOXCREATETHREAD 0\nMOXCOMPILE 0\nMOXLOAD 0\nMOXUNLOAD 0\n"
    "ABC a b 12.50\nMOXRUN 0\nABC fail 12.50\nMOXRUN-error -1003\nMOXGETERRORINFO 0\nerror-code 11\nMOXTHREADHALT 0\n"
    "MOXREGISTERCLASS 0\nMOXCOMPILE-objects 0\nABC objects 5\nMOXRUN-objects 0\n"
    "MOXGETPLAINERRORTEXT |File '' not found|\nMOXGETERRORTEXT 0\nMOXTERMINATE 0\n"
    "KXCREATEWINDOW 1\nKXINITIATE 0\nABC e f 12.50\nKXRUN-fresh 1\nerror-code 0\nKXCOMPILE 1\nerror-code 0\n"
    "ABC c d 12.50\nKXRUN 1\nerror-code 0\n"
    "ABC fail 12.50\nKXRUN-error 0\nerror-code 11\nKXCOMPILEBUFFER 1\nerror-code 0\nABC fail 12.50\nKXRUN-error 0\n"
    "error-code 11\nABC buffer\nKXRUNBUFFER 1\nerror-code 0\nABC e f 12.50\nKXRUN-stepped 1\nerror-code 0\n"
    "KXGETERRORTEXT |File '' not found|\nKXTERMINATE 0\n"
    "KXDESTROYWINDOW 1\ncounters-alive 0\n";

constexpr int kOutOfMemory = 7;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream{text};
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// What an export gives when its body throws, as the list of exports names it.
struct StatusFailure {};
struct FailureTypeFailure {};
struct ZeroFailure {};
struct NothingFailure {};
constexpr StatusFailure kStatus;
constexpr FailureTypeFailure kFailureType;
constexpr ZeroFailure kZero;
constexpr NothingFailure kNothing;

/// An export's failure for lack of memory, as entry_sweep_host writes a result.
std::string FailureFor(StatusFailure) {
    return std::to_string(kOutOfMemory);
}
std::string FailureFor(FailureTypeFailure) {
    return std::to_string(MOX_TYPE_FAILURE | kOutOfMemory << 16);
}
std::string FailureFor(ZeroFailure) {
    return "0";
}
std::string FailureFor(NothingFailure) {
    return "done";
}
std::string FailureFor(long number) {
    return std::to_string(number);
}

struct ExportFailure {
    std::string name;
    std::string failure;  ///< What it gives when memory runs out, written as the sweep writes a result.
};

std::vector<ExportFailure> EveryExport() {
    std::vector<ExportFailure> exports;
#define KX_EXPORT_FAILURE(name, arity, failure) exports.push_back({#name, FailureFor(failure)});
    KX_EXPORTS(KX_EXPORT_FAILURE)
#undef KX_EXPORT_FAILURE
    return exports;
}

/// Whether a result that differs between two calls with memory, a reading of the clock, was read between them.
bool IsReadBetween(const std::string& result, const std::string& before, const std::string& after) {
    const auto number = [](const std::string& text) { return std::stoll(text); };
    return number(before) <= number(result) && number(result) <= number(after);
}

// Every export, called with no client made, with memory and without: without memory it gives what it gives with
// memory, having needed none for what it was given (its success, or its refusal of the arguments), or else exactly the
// failure that the list of exports names for it. None ends the host or hangs, and the general text of an error needs
// no memory.
TEST(EntrySweepAllocationFaults, EveryExportWithoutMemoryOrClientGivesItsAnswerOrItsFailure) {
    const ScratchFolder folder;
    const Outcome outcome = RunFailing(folder, "tests/entry_sweep_host", {}, {});
    ASSERT_EQ(outcome.signal, 0) << outcome.errors;
    ASSERT_EQ(outcome.status, 0) << outcome.errors;

    const std::vector<ExportFailure> exports = EveryExport();
    const std::vector<std::string> lines = LinesOf(outcome.output);
    ASSERT_EQ(lines.size(), 2 * exports.size() + 2) << outcome.output;
    size_t failedForMemory = 0;
    for (size_t index = 0; index < lines.size() - 2; ++index) {
        const ExportFailure& expected = exports[index % exports.size()];
        SCOPED_TRACE(lines[index]);
        std::istringstream fields{lines[index]};
        std::string name, given, with, without, again;
        ASSERT_TRUE(fields >> name >> given >> with >> without >> again);
        ASSERT_EQ(name, expected.name);
        EXPECT_EQ(given, index < exports.size() ? "0" : "1");
        for (const std::string* result : {&with, &without, &again}) EXPECT_FALSE(result->starts_with("signal"));
        if (with != again) {
            EXPECT_TRUE(IsReadBetween(without, with, again));
        } else if (without != with) {
            EXPECT_EQ(without, expected.failure);
            ++failedForMemory;
        }
    }
    // The refusal reaches the calls: a heap cannot be made without memory.
    EXPECT_THAT(lines, testing::Contains("MOXCREATEHEAP 0 1 0 1"));
    EXPECT_GT(failedForMemory, 10u);
    const std::string noClient = std::to_string(KX_NO_CLIENT);
    EXPECT_THAT(lines, testing::Contains("KXGETCLIENTINSTANCEDATA 1 " + noClient + " " + noClient + " " + noClient));
    EXPECT_EQ(lines[lines.size() - 2], "table " + std::to_string(KX_WHOLE_TABLE));
    EXPECT_EQ(lines.back(), "text |Varnel Basic Error (7) - Description not available|");
}

/// What refused_start_host writes for one round whose KXINITIATE gave `started`, after the round's name.
std::vector<std::string> RoundOfRefusedStart(bool started, bool wasRefused) {
    const std::string script = "ABC 42-1 0";
    std::vector<std::string> lines = {started ? "KXINITIATE 0" : "KXINITIATE " + std::to_string(kOutOfMemory),
                                      started ? "client 1" : "client 0"};
    if (started) {
        lines.insert(lines.end(), {script, "KXRUNBUFFER-started 1", "KXTERMINATE-started 0"});
    } else {
        const std::string badArgument = std::to_string(KX_BAD_ARGUMENT);
        lines.insert(lines.end(),
                     {"KXGETERRORTEXT |Varnel Basic Error (7) - Description not available|",
                      "KXGETERRORINFO " + badArgument, "KXTERMINATE " + badArgument,
                      "KXGETCLIENTINSTANCEDATA " + std::to_string(KX_NO_CLIENT), "KXRUNBUFFER 0", "KXCOMPILEBUFFER 0"});
    }
    lines.insert(lines.end(), {"KXINITIATE-again 0", script, "KXRUNBUFFER-again 1", "KXTERMINATE-again 0",
                               wasRefused ? "refused 1" : "refused 0"});
    return lines;
}

/// The table of object handles keeps an entry for each object address that was given a handle (two objects at each
/// start) until its next collection, so a run whose blocks fell at other addresses may end with a few more entries
/// than one with memory enough: 5 more at most, measured. A block lost at each of the nine starts would be more.
constexpr long kHandleEntriesAllowance = 8;

/// A host's first KXINITIATE refused memory at each of its allocations in turn, once or from then on, and then the
/// calls that a careful host makes with no client, in the memory that is left: each gives its documented failure,
/// nothing ends the host, nothing is left behind, and once memory is back a client starts and runs a script. Then the
/// same again, eight times, once the library has made what lasts.
class RefusedStartAllocationFaults : public testing::TestWithParam<bool> {};

TEST_P(RefusedStartAllocationFaults, TheCallsAfterARefusedStartGiveTheirFailuresAndAFreshStartWorks) {
    const ScratchFolder folder;
    const char* const mode = GetParam() ? "onward" : "once";
    const Outcome whole = RunFailing(folder, "tests/refused_start_host", {}, {"999999999", mode});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const std::vector<std::string> wholeLines = LinesOf(whole.output);
    ASSERT_GE(wholeLines.size(), 3u);
    const std::string blocksOfStarts = wholeLines[wholeLines.size() - 3];
    const std::string lowOfStarts = wholeLines[wholeLines.size() - 2];
    ASSERT_THAT(blocksOfStarts, testing::StartsWith("blocks-left "));
    const auto numberIn = [](const std::string& line) { return std::stol(line.substr(line.find(' ') + 1)); };

    size_t passing = 0;
    size_t refusedPoints = 0;
    for (; !testing::Test::HasFailure(); ++passing) {
        SCOPED_TRACE("allocations passing " + std::to_string(passing));
        const Outcome outcome = RunFailing(folder, "tests/refused_start_host", {}, {std::to_string(passing), mode});
        ASSERT_FALSE(outcome.timedOut);
        ASSERT_EQ(outcome.signal, 0) << outcome.errors;
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors, "");
        const std::vector<std::string> lines = LinesOf(outcome.output);
        std::vector<std::string> expected;
        size_t line = 0;
        bool firstWasRefused = false;
        for (const char* round : {"first", "later", "later", "later", "later", "later", "later", "later", "later"}) {
            ASSERT_LT(line + 1, lines.size());
            ASSERT_EQ(lines[line], round);
            expected.push_back(round);
            // A start may get over a single refusal; from then on there is no memory to start with.
            const bool started = lines[line + 1] == "KXINITIATE 0";
            const auto refusedLine = std::find(lines.begin() + static_cast<long>(line), lines.end(), "refused 1");
            const auto nextRound = std::find_if(lines.begin() + static_cast<long>(line) + 1, lines.end(),
                                                [](const std::string& text) { return text == "later"; });
            const bool wasRefused = refusedLine < nextRound;
            if (std::string_view{round} == "first") firstWasRefused = wasRefused;
            if (GetParam() && wasRefused) {
                EXPECT_FALSE(started) << "a start that had no memory succeeded";
            }
            for (std::string& each : RoundOfRefusedStart(started, wasRefused)) expected.push_back(std::move(each));
            line = expected.size();
        }
        expected.insert(expected.end(), {"", "", "KXDESTROYWINDOW 1"});
        ASSERT_EQ(lines.size(), expected.size()) << outcome.output;
        EXPECT_LE(numberIn(lines[lines.size() - 3]), numberIn(blocksOfStarts) + kHandleEntriesAllowance);
        EXPECT_EQ(lines[lines.size() - 2], lowOfStarts);
        expected[expected.size() - 3] = lines[lines.size() - 3];
        expected[expected.size() - 2] = lines[lines.size() - 2];
        EXPECT_EQ(lines, expected);
        if (!firstWasRefused) break;
        ++refusedPoints;
    }
    EXPECT_GT(refusedPoints, 400u);
}

INSTANTIATE_TEST_SUITE_P(, RefusedStartAllocationFaults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "FromThenOn" : "Once"; });

/// The library exports what the list of exports names, and nothing else, so that no export goes without a boundary.
TEST(EntrySweepAllocationFaults, TheLibraryExportsTheListedExportsAlone) {
    std::set<std::string> listed;
    for (const ExportFailure& listedExport : EveryExport()) EXPECT_TRUE(listed.insert(listedExport.name).second);

    const std::string command = "nm -D --defined-only " + BuiltPath("lib/libKX220E.so");
    FILE* const symbols = popen(command.c_str(), "r");
    ASSERT_NE(symbols, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, symbols)) {
        std::istringstream fields{line};
        std::string address, kind, name;
        if (fields >> address >> kind >> name) exported.insert(name);
    }
    ASSERT_EQ(pclose(symbols), 0);
    EXPECT_EQ(exported, listed);
}

/// Checks what api_host wrote when some of its allocations failed. Each call gives what it gives with memory enough,
/// or 7; a call that says only yes or no leaves 7 as the error of a no; a text is whole or empty; a script line is
/// one of the script's; and a compile reports no error but 7.
void CheckApiHostOutput(const std::string& output) {
    std::map<std::string, std::set<std::string>> expected;
    std::set<std::string> scriptLines;
    for (const std::string& line : LinesOf(kApiHostOutput)) {
        const size_t space = line.find(' ');
        if (line.starts_with("ABC ")) {
            scriptLines.insert(line);
        } else {
            expected[line.substr(0, space)].insert(line.substr(space + 1));
        }
    }
    static const std::set<std::string> kSaysYesOrNo = {"KXCREATEWINDOW",  "KXDESTROYWINDOW", "KXRUN-fresh",
                                                       "KXCOMPILE",       "KXRUN",           "KXRUN-error",
                                                       "KXCOMPILEBUFFER", "KXRUNBUFFER",     "KXRUN-stepped"};
    // A run that meets the lack of memory in the script stops on error 7, as on any other error.
    static const std::string kStoppedOnError = "-1003";
    bool errorMustBeOutOfMemory = false;
    for (const std::string& line : LinesOf(output)) {
        SCOPED_TRACE(line);
        if (scriptLines.contains(line)) continue;
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos);
        const std::string call = line.substr(0, space), result = line.substr(space + 1);
        if (call == "compile-error" || call == "compile-warning") {
            EXPECT_EQ(result, std::to_string(kOutOfMemory));
            continue;
        }
        ASSERT_TRUE(expected.contains(call));
        if (call == "counters-alive") {
            EXPECT_EQ(result, "0");
        } else if (call == "error-code" && std::exchange(errorMustBeOutOfMemory, false)) {
            EXPECT_EQ(result, std::to_string(kOutOfMemory));
        } else if (call == "KXGETERRORTEXT") {
            // Without the memory for the instance's text, the host library gives its general one, which needs none.
            EXPECT_TRUE(expected[call].contains(result) ||
                        result == "|Varnel Basic Error (53) - Description not available|");
        } else if (result.starts_with('|')) {
            EXPECT_TRUE(expected[call].contains(result) || result == "||");
        } else if (kSaysYesOrNo.contains(call)) {
            EXPECT_TRUE(result == "0" || result == "1");
            errorMustBeOutOfMemory = result == "0" && !expected[call].contains("0");
        } else if (call.starts_with("MOXRUN") && result == kStoppedOnError) {
            errorMustBeOutOfMemory = !expected[call].contains(result);
        } else {
            EXPECT_TRUE(expected[call].contains(result) || result == std::to_string(kOutOfMemory));
        }
    }
}

/// api_host in a folder of its own, each point in its own process; the points are dealt out to shards that run at
/// once.
class ApiHostAllocationFaults : public testing::TestWithParam<std::tuple<bool, int>> {
protected:
    static constexpr int kShards = kApiHostShards;

    ApiHostAllocationFaults() {
        folder.write("script.bas", kApiScript);
        folder.write("objects.bas", kObjectsScript);
        compiled = CompileWhole(folder, "script.bas", "script.kxs");
        scriptFile = folder.read("script.kxs");

        // The same script without its module, which a run writes back.
        platform::Storage fresh;
        fresh.create(folder.path("fresh.kxs"));
        fresh.setClassId(std::bit_cast<platform::Guid>(KXCLASSID{KX_SCRIPT_CLASS_ID}));
        for (const auto& [name, bytes] : WithoutBinary(compiled)) fresh.write(name, bytes);
        EXPECT_EQ(fresh.commit(), platform::StorageError::None);
        freshFile = folder.read("fresh.kxs");
    }

    /// Runs one point from the files as they were made, and gives how it ended.
    Outcome runAt(Fault fault) const {
        folder.write("script.kxs", scriptFile);
        folder.write("fresh.kxs", freshFile);
        std::filesystem::remove(folder.path("script.mox"));
        std::filesystem::remove(folder.path("objects.mox"));
        return RunFailing(folder, "tests/api_host", fault, {});
    }

    /// Only the host's own files are left, and each script file is as it was or as a compile writes it: with its
    /// module, or without it after a compile that failed.
    void checkFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator{folder.path()}) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name == "script.bas" || name == "script.kxs" || name == "script.mox" || name == "objects.bas" ||
                        name == "objects.mox" || name == "fresh.kxs")
                << name << " is left";
        }
        for (const auto& [name, old] : {std::pair{"script.kxs", &scriptFile}, std::pair{"fresh.kxs", &freshFile}}) {
            SCOPED_TRACE(name);
            if (folder.read(name) == *old) continue;
            const auto written = StreamsOf(folder.path(name));
            ASSERT_TRUE(written);
            EXPECT_TRUE(HasTheSameStreams(*written, compiled) || HasTheSameStreams(*written, WithoutBinary(compiled)));
        }
    }

    const ScratchFolder folder;
    std::string scriptFile;
    std::string freshFile;
    Streams compiled;  ///< The streams of the script file.
};

TEST_P(ApiHostAllocationFaults, EveryCallReportsSevenAndNothingIsLeftBehind) {
    const auto [onward, shard] = GetParam();
    const Outcome whole = runAt({});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    ASSERT_EQ(whole.output, kApiHostOutput);

    size_t nth = 1 + shard;
    for (; !testing::Test::HasFailure(); nth += kShards) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        const Outcome outcome = runAt({nth, onward});
        if (outcome.failedFor.empty()) break;
        SCOPED_TRACE("failed for " + outcome.failedFor + ", last for " + outcome.lastRefused +
                     "; errors: " + outcome.errors);
        if (outcome.timedOut) {
            EXPECT_THAT(outcome.lastRefused, testing::HasSubstr("/libglib-2.0.so"));
        } else if (EndedByDesign(outcome)) {
            EXPECT_TRUE(AbortsByDesign(outcome.lastRefused)) << "signal " << outcome.signal;
        } else {
            EXPECT_EQ(outcome.status, 0);
            CheckApiHostOutput(outcome.output);
        }
        if (!outcome.timedOut && !EndedByDesign(outcome)) checkFiles();
    }
    EXPECT_GT(nth, 2000u);
}

INSTANTIATE_TEST_SUITE_P(, ApiHostAllocationFaults,
                         testing::Combine(testing::Values(false, true), testing::Range(0, kApiHostShards)),
                         [](const testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string{std::get<0>(info.param) ? "FromThenOn" : "Once"} + "Shard" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace kx::test
