// Loading, linking, unloading and describing modules, with hand-made files and make-believe libraries.
#include "engine/core/modules/loader.h"

#include <gmock/gmock.h>
#include <kx/engine.h>

#include <functional>

#include "engine/core/instance/instance.h"
#include "tests/modules/sample_module.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr MOXSTATUS kBadModule = -1013;
// The status for each file that is cut off before its end, whatever the length that is left.
constexpr MOXSTATUS kShortRead = -1012;

/// What the hooks and callbacks see and answer.
struct Host {
    // LoadLibrary raises it and FreeLibrary lowers it, so it must be back at 0 once the modules
    // are gone. The raised value also serves as the library's handle.
    int openLibraries = 0;
    int calls = 0;
    bool hasOrdinal = true;
    // What Lifetime returns. 0 lets the load go on; the test with 1 expects the load to fail with
    // 909.
    int16_t extensionAnswer = 0;
    // The one version that CheckWidget accepts. A negative value makes it refuse with an error
    // number of its own.
    int32_t widgetVersion = 3;
    std::vector<std::string> events;
    std::function<void(int16_t kind, HMOXMODULE)> onEvent;
} host;

// GetProcedure hands out this one function for every entry it finds. Just the load action leaves
// an event, so unloading a module adds no second "extension" line to the expected lists.
int16_t Lifetime(int16_t action, _TAGMOX_HADT*, int32_t argument) {
    if (action == MOX_ADT_LOAD) host.events.push_back("extension " + std::to_string(argument));
    return host.extensionAnswer;
}

HMOXLIBRARY LoadLibrary(const char* name, MOX_HCONTEXT) {
    ++host.calls;
    // The s suffix makes this a comparison of text; without it two pointers would be compared. 0
    // stands for a library that could not be loaded.
    return name == "lib.so"s ? ++host.openLibraries : 0;
}

MOXPROC GetProcedure(HMOXLIBRARY, const char* entry, MOX_HCONTEXT) {
    // An ordinal travels in the pointer itself and points to no text, so it has to be recognised
    // before the entry is compared as a string.
    const bool found = MOX_IS_ORDINAL(entry) ? host.hasOrdinal && entry == MOX_ORDINAL(17) : entry == "named"s;
    return found ? reinterpret_cast<MOXPROC>(Lifetime) : nullptr;
}

void FreeLibrary(HMOXLIBRARY, MOX_HCONTEXT) {
    --host.openLibraries;
}

int16_t CheckWidget(const char*, intptr_t, MOXTYPE, int32_t version, MOX_HCONTEXT context) {
    int16_t refusal = 1234;
    // Setting an error through the context replaces the general one. With widgetVersion 4 the
    // version 3 is simply refused and the load gives 63087; with -1 it is refused too, but the
    // load gives 1234.
    if (host.widgetVersion < 0) ::MOXCONTEXT(context, MOX_CONTEXT_SET_ERROR, &refusal);
    return version == host.widgetVersion;
}

int16_t Listen(int16_t kind, MOX_HCONTEXT context) {
    HMOX instance = nullptr;
    HMOXMODULE module = 0;
    char name[MOX_NAME_SIZE] = "";
    ::MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance);
    ::MOXCONTEXT(context, MOX_CONTEXT_MODULE, &module);
    // The name can still be asked for during the unloading callback, because the module leaves the
    // table only afterwards.
    MOXGETMODULENAME(instance, module, name);
    host.events.push_back((kind == MOX_CALLBACK_MODULE_LOADED ? "+"s : "-"s) + name);
    // Runs after the event is recorded, so events of modules that the function loads or unloads
    // itself come later in the list.
    if (host.onEvent) host.onEvent(kind, module);
    return 0;
}

void Ping(int16_t) {}

class Loader : public testing::Test {
protected:
    void SetUp() override {
        // The host is shared by all tests. The reset also drops an onEvent whose captured
        // references point to locals of a test that has ended.
        host = {};
        ASSERT_EQ(MOXINITIATE(&instance, 0), 0);
        MOXSETDLLFUNCS(instance, LoadLibrary, GetProcedure, FreeLibrary);
        const MOXCALLBACKENTRY listeners[] = {{MOX_CALLBACK_MODULE_LOADED, reinterpret_cast<MOXPROC>(Listen)},
                                              {MOX_CALLBACK_MODULE_UNLOADING, reinterpret_cast<MOXPROC>(Listen)}};
        MOXREGISTERCALLBACKS(instance, 2, listeners);
        // Registered in capitals, while the modules ask for "Widget": class names match whatever
        // their case. CheckWidget then decides whether the version that a module asks for will do.
        widget = MOXREGISTERCLASS(instance, "WIDGET", 3, 0, 0, nullptr, 0, nullptr, nullptr, CheckWidget, 0, nullptr,
                                  nullptr);
        // One argument takes two entries, since the result has a type of its own.
        const MOXTYPE pingTypes[] = {5, 0x180};
        ASSERT_EQ(MOXREGISTERDLLPROCEX(instance, MOX_PROC_ADDRESS, "Ping", 1, pingTypes, MOX_PROC_ROUTINE(Ping), 0), 0);
    }

    void TearDown() override {
        // Some tests end with modules still loaded. Terminating must release them along with their
        // libraries, which is why the count is checked after it.
        EXPECT_EQ(MOXTERMINATE(instance), 0);
        EXPECT_EQ(host.openLibraries, 0);
    }

    Instance& engine() const { return *Instance::fromHandle(instance); }
    // What find gives is dereferenced unchecked, so the handle must be that of a module in the
    // table.
    ModuleRecord& record(HMOXMODULE handle) const { return *engine().state<ModuleTable>().find(handle); }

    MOXSTATUS loadBytes(const std::string& file) {
        // The file name is the same for each call. A module "sample" that is still loaded would be
        // found by its name and the new bytes would not be read, so a test must unload it before
        // the next call.
        folder.write("sample.kxs", file);
        return MOXLOAD(instance, "sample", &module);
    }
    MOXSTATUS load(const ModuleContents& contents) { return loadBytes(ModuleAssembler::Encoded(contents)); }

    /// Writes a module that has one variable and names these other scripts.
    void writeScript(const std::string& name, std::vector<std::string> scripts = {}) {
        folder.write(name + ".kxs",
                     ModuleAssembler::Encoded({.storageSize = 4, .externalScripts = std::move(scripts)}));
    }

    /// Loads a module's first external script, as a call of it would.
    HMOXMODULE follow(HMOXMODULE caller) {
        ModuleHandle callee = 0;
        EXPECT_EQ(LoadExternalScript(engine(), record(caller), 0, callee), Error::None);
        // The test stores the link itself, and unloading follows these links to see which modules
        // are still reached. The callee is returned so that calls can be nested to walk down a
        // chain.
        return record(caller).scriptHandles[0] = callee;
    }

    /// The names of the loaded modules, with a "?" behind those without storage.
    std::vector<std::string> loaded() const {
        std::vector<std::string> names;
        HMOXMODULEENUM cursor = nullptr;
        EXPECT_EQ(MOXBEGINENUMMODULE(instance, &cursor), 0);
        ModuleInfo info;
        // A size that does not match is refused without moving the cursor; the loop below still
        // starts at the first module.
        EXPECT_EQ(MOXGETNEXTMODULE(cursor, &info, sizeof info + 1), -1054);
        while (MOXGETNEXTMODULE(cursor, &info, sizeof info) == 0)
            names.push_back(info.name + (info.unbound ? "?"s : ""s));
        MOXENDENUMMODULE(cursor);
        return names;
    }

    /// Checks that no slot is taken, reserved ones included, and that no library is open.
    void expectNothingLeft() {
        ModuleTable& table = engine().state<ModuleTable>();
        // A new reservation gets slot 0 only if that slot is free, which also catches a slot that
        // was reserved by a failed load and would not be enumerated. The probe is removed at once
        // so that it does not take up the slot itself.
        const ModuleHandle probe = *table.reserve();
        table.remove(probe);
        EXPECT_EQ(ModuleSlot(probe), 0u);
        EXPECT_EQ(host.openLibraries, 0);
    }

    std::string lastErrorText() const {
        char text[128] = "";
        int16_t number = 0;
        MOXGETINSTANCEERROR(instance, &number, text, sizeof text);
        return text;
    }

    ScratchFolder folder;
    HMOX instance = nullptr;
    MOXTYPE widget = 0;
    HMOXMODULE module = 0;
};

TEST_F(Loader, LinksAModuleAndAnnouncesItOnce) {
    ASSERT_EQ(load(SampleModule()), 0);
    HMOXMODULE again = 0;
    // Folder, extension and case do not count in a module's name. The second load therefore finds
    // "sample" without looking for this file, and the events below hold a single "+sample".
    EXPECT_EQ(MOXLOAD(instance, "elsewhere\\SAMPLE.bin", &again), 0);
    EXPECT_EQ(again, module);
    // The upper 16 bits of a registered class's type are its number in this instance, to which the
    // module's own class number is mapped.
    EXPECT_EQ(record(module).mapClass(sample::kWidget), widget >> 16);
    EXPECT_EQ(record(module).externalRoutines.at(0)->routineAddress, reinterpret_cast<MOXPROC>(Ping));
    EXPECT_EQ(host.openLibraries, 1);
    EXPECT_EQ(MOXFREEGLOBAL(instance, "shared"), 1);

    EXPECT_EQ(MOXUNLOAD(instance, module), 0);
    // The handle went stale with the first call, so the second reports it as unknown.
    EXPECT_EQ(MOXUNLOAD(instance, module), -1016);
    EXPECT_THAT(host.events, ElementsAre("extension 9", "+sample", "-sample"));
    expectNothingLeft();
}

TEST_F(Loader, SearchesTheBinaryPathAndJudgesNames) {
    writeScript("second/tool");
    EXPECT_EQ(MOXLOAD(instance, "tool", &module), 53);
    EXPECT_EQ(lastErrorText(), "File 'tool' not found");
    // A long name is cut from the front to 40 bytes, "..." and the last 37. Here
    // "-of-some-length/with-another/the-tool" is exactly 37 bytes long.
    EXPECT_EQ(MOXLOAD(instance, "/a-folder-of-some-length/with-another/the-tool", &module), 53);
    EXPECT_EQ(lastErrorText(), "File '...-of-some-length/with-another/the-tool' not found") << "keeps the file's name";
    // The last 37 bytes would now start with 9C, the second half of a two-byte UTF-8 character.
    // That byte is dropped as well and 36 remain.
    EXPECT_EQ(MOXLOAD(instance, "/a-folder/\xC3\x9Cof-some-length/with-another/the-tool", &module), 53);
    EXPECT_EQ(lastErrorText(), "File '...of-some-length/with-another/the-tool' not found") << "no half of a character";
    MOXSETBINARYPATH(instance, "first;second");
    ASSERT_EQ(MOXLOAD(instance, "tool", &module), 0);

    HMOXMODULE found = 0;
    EXPECT_EQ(MOXFINDMODULE(instance, "TOOL", &found), 0);
    EXPECT_EQ(found, module);
    // Unloading by a name that is not loaded counts as success, unlike unloading by a stale
    // handle.
    EXPECT_EQ(MOXUNLOADBYNAME(instance, "never"), 0);
    EXPECT_EQ(MOXUNLOADBYNAME(instance, "any/Tool.x"), 0);
    EXPECT_EQ(MOXFINDMODULE(instance, "tool", &found), -1016);

    EXPECT_EQ(MOXLOAD(instance, nullptr, &module), 4);
    EXPECT_EQ(MOXLOAD(instance, "1:x", &module), 8);
    // A name may have 40 characters. The file exists for 41 too, so 64 comes from the length and
    // not from a failed search.
    for (const auto& [length, result] : {std::pair{40u, 0}, {41u, 64}}) {
        const std::string name(length, 'n');
        writeScript(name);
        EXPECT_EQ(MOXLOAD(instance, name.c_str(), &module), result);
    }
}

TEST_F(Loader, SaysWhatTheInstanceLacks) {
    // Each case spoils one thing, in the module or in the host, and gives the error that the load
    // must end with. Where text is null the message is not checked.
    const struct {
        std::function<void(ModuleContents&)> arrange;
        int status;
        const char* text = nullptr;
    } cases[] = {
        {[](auto& m) { m.libraries.push_back("absent.so"); }, 48, "Error loading DLL 'absent.so'"},
        {[](auto& m) { m.imports[0].entryName = "gone"; }, 35, "Sub or Function 'gone' in DLL 'lib.so' not found"},
        {[](auto&) { host.hasOrdinal = false; }, 35, "Sub or Function '@17' in DLL 'lib.so' not found"},
        {[](auto&) { host.extensionAnswer = 1; }, 909},
        {[](auto& m) { m.classReferences[0].name = "Gadget"; }, 63088},
        {[](auto&) { host.widgetVersion = 4; }, 63087},
        {[](auto&) { host.widgetVersion = -1; }, 1234},
        {[](auto& m) { m.externalReferences[0].classNumber = sample::kWidget; }, 63086},
        {[](auto& m) { m.externalReferences[0].name = "Pong"; }, 62985},
        {[](auto& m) { m.externalReferences[0].convention = 0; }, 62985},
        {[](auto& m) { m.externalReferences[0].resultType = TypeCode::Long; }, 62985},
        {[](auto& m) { m.externalReferences[0].argumentTypes[0] = TypeCode::Integer; }, 62985},
        {[](auto& m) { m.externalReferences[0].argumentTypes.clear(); }, 62985},
    };
    // Taken once before all the cases, so a block that any one of them left behind would show in
    // that case and in those after it.
    const size_t blocks = LiveBlockCount();
    for (const auto& each : cases) {
        // Must come before arrange, which may change the host for this case.
        host = {};
        ModuleContents contents = SampleModule();
        each.arrange(contents);
        // Large error numbers come back as negative statuses; the cast undoes that, turning -2448
        // into 63088.
        EXPECT_EQ(static_cast<uint16_t>(load(contents)), each.status);
        if (each.text != nullptr) {
            EXPECT_EQ(lastErrorText(), each.text);
        }
        // In the first case "lib.so" is already open when "absent.so" fails, so a failed load has
        // to close what it opened.
        expectNothingLeft();
        EXPECT_EQ(LiveBlockCount(), blocks);
    }
}

TEST_F(Loader, RefusesADamagedFileBeforeCallingTheHost) {
    const std::string whole = ModuleAssembler::Encoded(SampleModule());
    const size_t blocks = LiveBlockCount();
    for (size_t length = 0; length < whole.size(); ++length) {
        ASSERT_EQ(loadBytes(whole.substr(0, length)), kShortRead) << length;
    }
    const std::tuple<size_t, std::string, MOXSTATUS> patches[] = {
        {24, "\xEE", kBadModule},             // the magic number
        {26, "\x14", kBadModule},             // the version
        {28, "\x54\xFF", -2157},              // the base size
        {8, "\xFF\xFF\xFF\xFF", kShortRead},  // the shared data's offset
        {38, "\xF0\x7F", kBadModule},         // the procedure table's
        {34, "\x10", kBadModule},             // the storage size
        {60, "\x0F", 51},                     // the class list's size
    };
    for (const auto& [offset, bytes, status] : patches) {
        // Without a new checksum each patch would be refused for its sum alone, and the checks
        // behind it would not be reached. The copy keeps the whole file intact for the next patch.
        const std::string damaged = std::string{whole}.replace(offset, bytes.size(), bytes);
        EXPECT_EQ(loadBytes(ModuleAssembler::Resealed(damaged)), status) << offset;
    }
    // No library was asked for, so the file is checked in full before linking begins.
    EXPECT_EQ(host.calls, 0);
    EXPECT_THAT(host.events, IsEmpty());
    EXPECT_EQ(LiveBlockCount(), blocks);
    expectNothingLeft();
}

TEST_F(Loader, SurvivesAnyOneByteBeingWrong) {
    const std::string whole = ModuleAssembler::Encoded(SampleModule());
    MOXFREEALLGLOBALS(instance);  // The engine's own would go with the module's.
    const size_t blocks = LiveBlockCount();
    int refused = 0;
    for (size_t offset = 0; offset < whole.size(); ++offset) {
        // The lowest bit, the bit that changes the case of a letter, and all bits at once.
        for (int flipped : {0x01, 0x20, 0xFF}) {
            SCOPED_TRACE(std::to_string(offset) + " ^ " + std::to_string(flipped));
            std::string file = whole;
            file[offset] = static_cast<char>(file[offset] ^ flipped);
            if (loadBytes(ModuleAssembler::Resealed(file)) == 0) {
                ASSERT_EQ(MOXUNLOAD(instance, module), 0);
                // Global variables outlive the module that brought them in, so they are freed
                // before the blocks are counted.
                ASSERT_EQ(MOXFREEALLGLOBALS(instance), 0);
            } else {
                ++refused;
            }
            expectNothingLeft();
            ASSERT_EQ(LiveBlockCount(), blocks);
        }
    }
    // There are three tries for each byte, so more than a third of them must be refused. This
    // guards against a loader that accepts nearly everything.
    EXPECT_GT(refused, static_cast<int>(whole.size()));
}

TEST_F(Loader, LeavesNothingWhenMemoryRunsOut) {
    MOXFREEALLGLOBALS(instance);  // The engine's own would go with the module's.
    const size_t blocks = LiveBlockCount();
    // Each round lets a later allocation fail, so that the load is broken off at every point where
    // it needs memory.
    for (size_t failing = 1;; ++failing) {
        FailNthAllocation(failing);
        const MOXSTATUS status = load(SampleModule());
        // The failure is still waiting, so the load needed fewer allocations than this and went
        // through. It must be called off before anything else allocates.
        if (AllocationFailureIsPending()) {
            FailNthAllocation(0);
            EXPECT_EQ(status, 0);
            // If the loop ended in its first rounds, the failures would hardly have reached the
            // load.
            EXPECT_GT(failing, 3u);
            break;
        }
        EXPECT_EQ(status, 7);
        expectNothingLeft();
        MOXFREEALLGLOBALS(instance);
        EXPECT_EQ(LiveBlockCount(), blocks);
    }
}

TEST_F(Loader, HoldsAtMost255Modules) {
    // Modules m0 to m254 fill the table. The 256th load, m255, is refused and leaves the others in
    // place.
    for (int i = 0; i <= 255; ++i) {
        const std::string name = 'm' + std::to_string(i);
        writeScript(name);
        ASSERT_EQ(MOXLOAD(instance, name.c_str(), &module), i < 255 ? 0 : -1015);
    }
    EXPECT_EQ(loaded().size(), 255u);
}

TEST_F(Loader, HandlesSkipZeroAndEnumerationOutlastsTheCounter) {
    writeScript("a");
    writeScript("b");
    HMOXMODULE first = 0;
    ASSERT_EQ(MOXLOAD(instance, "a", &first), 0);
    ModuleTable& table = engine().state<ModuleTable>();
    // A handle is the slot in the upper 16 bits and a counter in the lower. "a" took 1 and these
    // 65534 reservations use up 2 to 0xFFFF. The counter then skips 0 and gives 1 again, so "b" in
    // slot 1 becomes 0x00010001.
    for (int i = 1; i < 0xFFFF; ++i) table.remove(*table.reserve());
    ASSERT_EQ(MOXLOAD(instance, "b", &module), 0);
    EXPECT_EQ(first, 0x00000001u);
    EXPECT_EQ(module, 0x00010001u);
    EXPECT_THAT(loaded(), ElementsAre("a", "b"));
}

TEST_F(Loader, GivesStorageAndAnnouncesWhenAModuleIsBound) {
    writeScript("a");
    // Reading a module puts it in the table without storage and without telling the listeners.
    // MOXLOAD then does both for the module that is already there.
    ASSERT_EQ(FindOrReadModule(engine(), "a", "a", module), Error::None);
    EXPECT_THAT(loaded(), ElementsAre("a?"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(MOXLOAD(instance, "a", &module), 0);
        EXPECT_THAT(loaded(), ElementsAre("a"));
        ReleaseModuleStorage(record(module), engine());
        EXPECT_THAT(loaded(), ElementsAre("a?"));
    }
    // Giving back the storage is not an unloading, so there is no "-a", and binding the module
    // again announces it again.
    EXPECT_THAT(host.events, ElementsAre("+a", "+a"));
}

TEST_F(Loader, UnloadsWhatTheHostsModulesNoLongerReach) {
    writeScript("a", {"middle"});
    writeScript("b", {"leaf"});
    writeScript("middle", {"leaf"});
    writeScript("leaf", {"cycle"});
    writeScript("cycle", {"leaf"});
    HMOXMODULE a = 0, b = 0;
    MOXLOAD(instance, "a", &a);
    MOXLOAD(instance, "b", &b);
    // Builds a, middle, leaf, cycle and back to leaf, from the innermost call outwards. The script
    // files alone make no links; they arise from these calls.
    follow(follow(follow(follow(a))));
    const HMOXMODULE leaf = follow(b);

    EXPECT_EQ(MOXUNLOAD(instance, a), 0);
    // Only "a" led to "middle", so that goes as well. "leaf" and "cycle" stay because "b" still
    // reaches them.
    EXPECT_THAT(loaded(), ElementsAre("b", "leaf", "cycle"));
    {
        // The lock stands for running code and keeps the module loaded until the end of this
        // block.
        const ModuleLock running{record(leaf)};
        EXPECT_EQ(MOXUNLOAD(instance, leaf), -1018);
    }
    EXPECT_EQ(MOXUNLOAD(instance, leaf), 0);
    // "cycle" goes with "leaf", although each is linked to the other: no module that the host
    // loaded leads to it any more. The link in "b" must be cleared, or it would hold a stale
    // handle.
    EXPECT_THAT(loaded(), ElementsAre("b"));
    EXPECT_EQ(record(b).scriptHandles[0], kNoModule);
}

TEST_F(Loader, LetsListenersLoadAndUnloadButNotPullTheModuleAway) {
    writeScript("a");
    writeScript("other");
    std::vector<MOXSTATUS> answers;
    host.onEvent = [&](int16_t, HMOXMODULE announced) {
        // "other" is announced too. Without this return the listener would load it again from
        // within its own announcement.
        if (record(announced).name != "a") return;
        HMOXMODULE other = 0;
        answers.push_back(MOXUNLOAD(instance, announced));
        answers.push_back(MOXLOAD(instance, "other", &other));
        answers.push_back(MOXUNLOAD(instance, other));
        // The announcements of "other" are nested in this one and must put the outer module back
        // when they end, or "a" would lose its protection.
        EXPECT_EQ(engine().state<ModuleTable>().announced, announced);
    };
    ASSERT_EQ(MOXLOAD(instance, "a", &module), 0);
    EXPECT_THAT(loaded(), ElementsAre("a"));
    EXPECT_EQ(MOXUNLOAD(instance, module), 0);
    // Three answers while "a" is being loaded and the same three while it is being unloaded. It
    // cannot be unloaded during either.
    EXPECT_THAT(answers, ElementsAre(-1018, 0, 0, -1018, 0, 0));
    expectNothingLeft();
}

TEST_F(Loader, DescribesProcedures) {
    ASSERT_EQ(load(SampleModule()), 0);
    int16_t twice = 0;
    char text[MOX_NAME_SIZE] = "";
    uint16_t line = 0;
    ASSERT_EQ(MOXFINDPROC(instance, module, "TWICE", &twice), 0);
    EXPECT_EQ(MOXGETPROCNAME(instance, module, twice, text), 0);
    EXPECT_STREQ(text, "Twice");
    EXPECT_EQ(MOXGETPROCLINE(instance, module, 0, &line), 0);
    EXPECT_EQ(line, 5);

    // The names are "p1" and "p2", each with its zero, and one more zero ends the list: 3 + 3 + 1
    // = 7 bytes, so 6 are too few.
    EXPECT_EQ(MOXGETPARAMETERNAMES(instance, module, twice, text, 6), -1090);
    EXPECT_EQ(MOXGETPARAMETERNAMES(instance, module, twice, text, 7), 0);
    // The length is given because the text has zeros inside it.
    EXPECT_EQ(std::string(text, 7), "p1\0p2\0\0"s);
    EXPECT_EQ(MOXGETPARAMETERNAMES(instance, module, 0, text, 1), 0);
    EXPECT_STREQ(text, "");

    MOXTYPE types[3] = {};
    // The answer is the number of parameters, but the result's type needs room as well: one entry
    // for none, three for two.
    EXPECT_EQ(MOXGETPROCPROTOTYPE(instance, module, 0, types, 1), 0);
    EXPECT_EQ(MOXGETPROCPROTOTYPE(instance, module, twice, types, 2), -1070);
    // The refused call must not write behind the two entries it was allowed.
    EXPECT_EQ(types[2], 0u);
    EXPECT_EQ(MOXGETPROCPROTOTYPE(instance, module, twice, types, 3), 2);
    EXPECT_THAT(types, ElementsAre(0x83, 0x80, widget));

    HMOXPROCENUM cursor = nullptr;
    ProcInfo info;
    std::vector<std::string> seen;
    ASSERT_EQ(MOXBEGINENUMPROC(instance, module, &cursor), 0);
    // The wrong size leaves the cursor where it is, so Main is still the first procedure seen.
    EXPECT_EQ(MOXGETNEXTPROC(cursor, &info, 52), -1047);
    while (MOXGETNEXTPROC(cursor, &info, sizeof info) == 0) {
        seen.push_back(std::to_string(info.procedure) + info.name + std::to_string(info.firstLine) + '-' +
                       std::to_string(info.lastLine));
    }
    EXPECT_THAT(seen, ElementsAre("0Main5-9", "1Twice1-3"));
    EXPECT_EQ(MOXGETNEXTPROC(cursor, &info, sizeof info), MOX_ENUM_END);
    MOXUNLOAD(instance, module);
    // The cursor had already reached its end, yet the missing module is what it reports now. It
    // must still be closed.
    EXPECT_EQ(MOXGETNEXTPROC(cursor, &info, sizeof info), -1053);
    MOXENDENUMPROC(cursor);
}

TEST_F(Loader, RefusesSlotsAndProceduresThatAreNotThere) {
    ASSERT_EQ(load(SampleModule()), 0);
    char text[MOX_NAME_SIZE];
    uint16_t line;
    int16_t index;
    ProcInfo info;
    MOXTYPE types[4];
    HMOXPROCENUM cursor;
    const auto ask = [&](HMOXMODULE handle, int16_t procedure) {
        return std::vector<int>{MOXGETPROCNAME(instance, handle, procedure, text),
                                MOXGETPROCLINE(instance, handle, procedure, &line),
                                MOXGETPROCINFO(instance, handle, procedure, &info, sizeof info),
                                MOXFINDPROC(instance, handle, "absent", &index),
                                MOXGETPARAMETERNAMES(instance, handle, procedure, text, sizeof text),
                                MOXGETPROCPROTOTYPE(instance, handle, procedure, types, 4)};
    };
    // The sample is 0x00000001. These handles name an empty slot, slot 255, which is one past the
    // last of the 255, and the largest value there is.
    for (HMOXMODULE handle : {0x00010001u, 0x00FF0001u, 0xFFFFFFFFu}) {
        EXPECT_THAT(ask(handle, 0), ElementsAre(-1016, -1016, -1016, -1016, -1053, -1053));
        EXPECT_EQ(MOXBEGINENUMPROC(instance, handle, &cursor), -1053);
        EXPECT_EQ(MOXUNLOAD(instance, handle), -1016);
    }
    // The sample has procedures 0 and 1, so 2 is the first number past them. "absent" gives the
    // same status whatever the number.
    EXPECT_THAT(ask(module, 2), testing::Each(-1017));
    EXPECT_THAT(ask(module, -1), testing::Each(-1017));
    // The slot is right and the counter is not, as with a handle kept from an earlier module.
    EXPECT_EQ(MOXGETMODULENAME(instance, module + 1, text), -1016);
}

class Runs : public Loader {
protected:
    void SetUp() override {
        // Comes first because the thread is made in the instance that it sets up.
        Loader::SetUp();
        ASSERT_EQ(MOXCREATETHREAD(instance, &thread), 0);
    }

    HMOXTHREAD thread = nullptr;
};

TEST_F(Runs, UnloadTheModuleWhenTheyEndOrCannotStart) {
    ModuleAssembler plain;
    // The odd case shows that a run finds its start procedure whatever the case of its name.
    plain.procedure("mAiN");
    folder.write("plain.kxs", plain.file());
    plain.contents = {.fileClassNumber = 1, .classReferences = {{"Widget", 1, 3}}};
    folder.write("object.kxs", plain.file());
    writeScript("mainless");

    int object = 0;
    // The run uses the module that is already loaded and still unloads it at the end.
    ASSERT_EQ(MOXLOAD(instance, "plain", &module), 0);
    EXPECT_EQ(MOXRUN(thread, "plain", nullptr), 0);
    EXPECT_THAT(loaded(), IsEmpty());
    EXPECT_EQ(MOXRUNOBJECT(thread, "object", "", &object), 0);
    // A module with a class number runs only as an object and one without it only as a program.
    // Either mix-up has its own status.
    EXPECT_EQ(MOXRUNOBJECT(thread, "plain", "", &object), -2455);
    EXPECT_EQ(MOXRUN(thread, "object", ""), -2456);
    EXPECT_EQ(MOXRUN(thread, "mainless", ""), -1017);
    EXPECT_EQ(MOXRUN(thread, "absent", ""), 53);
    EXPECT_EQ(MOXRUN(nullptr, "plain", ""), -1020);
    EXPECT_THAT(loaded(), IsEmpty());
}

TEST_F(Runs, KeepTheModuleWhileTheyAreStopped) {
    ModuleAssembler failing;
    // ERROR stops the run in its first statement, leaving a second one for MOX_RESUME_NEXT to go
    // on with.
    failing.procedure("Main").op(Op::STATEMENT_W, 1).op(Op::PUSHI_5).op(Op::ERROR).op(Op::STATEMENT_W, 2);
    folder.write("failing.kxs", failing.file());
    for (const bool resume : {true, false}) {
        ASSERT_EQ(MOXRUN(thread, "failing", ""), MOX_UNTRAPPED);
        // A stopped thread takes no new run, and its module stays locked until the run is over.
        EXPECT_EQ(MOXRUN(thread, "failing", ""), -1022);
        EXPECT_EQ(MOXUNLOADBYNAME(instance, "failing"), -1018);
        // Both ways of ending the run must unload the module. The second round also shows that the
        // thread can be used again after a resumed run.
        resume ? MOXRESUMETHREAD(thread, MOX_RESUME_NEXT) : MOXTHREADHALT(thread);
        EXPECT_THAT(loaded(), IsEmpty());
    }
}

}  // namespace
}  // namespace kx::test
