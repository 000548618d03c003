/*
 * Keeps three views of the breakpoints in step: the records of all files, the marks on the open
 * text's lines, and the engine's numbered slots. A change goes to the engine first, if a run is
 * paused and the script has a path, and reaches the records only once the engine has taken it. The
 * marks hold what the user sees, so `toggle` collects them into records before it changes one.
 * `ApplyBreakpoints` reads the records alone, so the open file's marks must have been collected
 * before it.
 */
#include "editor/model/breakpoints.h"

#include <optional>
#include <set>

#include "editor/model/script_paths.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

/// Slot 0 is left to the host.
constexpr int16_t kFirstSlot = 1;

MOXSTATUS WriteSlot(HKXCLIENT client, int slot, const BreakpointLocation& location, int flags) {
    return static_cast<MOXSTATUS>(
        __KXRPC(client, KXM_RPCBREAKPOINT, 0, HMOX{}, slot, &location, static_cast<int>(sizeof location), flags));
}

}  // namespace

MOXSTATUS BreakpointList::LoadModule(const std::string& path, HMOXMODULE& module) {
    return static_cast<MOXSTATUS>(__KXRPC(client_, KXM_RPCLOAD, 0, HMOX{}, path.c_str(), &module));
}

// Scans from slot 1 until a status that is neither 0 nor "unused" marks the end of the table. It
// goes on past a gap, because the same breakpoint may sit in a later slot, and then nothing is
// written.
MOXSTATUS BreakpointList::SetEngineBreakpoint(HMOXMODULE module, int line) {
    std::optional<int16_t> freeSlot;
    for (int16_t slot = kFirstSlot;; ++slot) {
        BreakpointLocation location{};
        const MOXSTATUS status = _KXGETBREAKPOINT(client_, slot, &location);
        if (status == 0 && location.module == module && location.line == line) return 0;
        // The slot that ends the scan counts too, so `freeSlot` is filled when the loop breaks.
        // With 1 and 3 in use and 2 unused, 2 is taken; with 1 and 2 in use and 3 ending the scan,
        // 3 is.
        if (status != 0 && !freeSlot) freeSlot = slot;
        if (status != 0 && status != MOX_BREAKPOINT_UNUSED) break;
    }
    return WriteSlot(client_, *freeSlot, {module, static_cast<uint16_t>(line)}, MOX_BREAKPOINT_SET);
}

MOXSTATUS BreakpointList::SetEngineBreakpoint(const BreakpointRecord& record) {
    HMOXMODULE module = 0;
    const MOXSTATUS status = LoadModule(record.path, module);
    return status ? status : SetEngineBreakpoint(module, record.line);
}

bool BreakpointList::clearSlots(const SlotTest& isMeant) {
    bool hasCleared = false;
    for (int16_t slot = kFirstSlot;; ++slot) {
        BreakpointLocation location{};
        const MOXSTATUS status = _KXGETBREAKPOINT(client_, slot, &location);
        if (status != 0 && status != MOX_BREAKPOINT_UNUSED) return hasCleared;
        // `|=` does not short-circuit, so each matching slot is written even after one has been
        // cleared.
        if (status == 0 && isMeant(location))
            hasCleared |= WriteSlot(client_, slot, location, MOX_BREAKPOINT_CLEAR) == 0;
    }
}

// Matches by line and module name, so the script need not be loaded to take its breakpoint away.
// False if no slot matched or the engine cleared none.
bool BreakpointList::RemoveEngineBreakpoint(const BreakpointRecord& record) {
    return clearSlots([&](const BreakpointLocation& location) {
        char name[MOX_NAME_SIZE] = "";
        return location.line == record.line && _KXGETMODULENAME(client_, location.module, name) == 0 &&
               platform::EqualsIgnoringCase(name, ModuleNameOf(record.path));
    });
}

// Does not look for an equal record, so `CollectBreakpoints` drops the old ones before it adds.
bool BreakpointList::AddBreakpoint(const BreakpointRecord& record) {
    if (concernsEngine(record) && SetEngineBreakpoint(record) != 0) return false;
    records_.insert(records_.begin(), record);
    return true;
}

bool BreakpointList::RemoveBreakpoint(const BreakpointRecord& record) {
    if (concernsEngine(record) && !RemoveEngineBreakpoint(record)) return false;
    return std::erase(records_, record) > 0;
}

void BreakpointList::dropRecordsOf(const std::string& path) {
    std::erase_if(records_, [&](const BreakpointRecord& record) { return record.path == path; });
}

// Rebuilds the open file's records from its marks. Marks count lines from 0 and records from 1:
// marks on 2 and 7 become records 8 and 3, in that order, as each goes to the front. During a
// pause, a breakpoint that the engine already has counts as added.
void BreakpointList::CollectBreakpoints(const std::string& openPath) {
    dropRecordsOf("");
    dropRecordsOf(openPath);
    for (int line = 0; line < edit_.lineCount(); ++line) {
        // A mark without its record could not be toggled off again.
        if (marks_.GetBreakpointFlag(line) && !AddBreakpoint({openPath, line + 1})) marks_.ClearBreakpointMark(line);
    }
}

// Only adds marks. Untitled records are dropped first, so an empty `openPath` restores none.
void BreakpointList::restoreMarks(const std::string& openPath) {
    dropRecordsOf("");
    for (const BreakpointRecord& record : records_) {
        if (record.path == openPath) marks_.SetBreakpointMark(record.line - 1);
    }
}

bool BreakpointList::toggle(const std::string& openPath) {
    const int line = edit_.LEM_GETSEL().start.line;
    // Read before collecting, which can clear this very mark if the engine refuses it. The toggle
    // then still counts as a removal, with nothing left to remove.
    const bool wasSet = marks_.GetBreakpointFlag(line);
    CollectBreakpoints(openPath);
    if (wasSet) {
        if (marks_.GetBreakpointFlag(line) && !RemoveBreakpoint({openPath, line + 1})) return false;
        marks_.ClearBreakpointMark(line);
    } else {
        if (edit_.LEM_GETLINELENGTH(line) == 0 || !AddBreakpoint({openPath, line + 1})) return false;
        marks_.SetBreakpointMark(line);
    }
    return true;
}

void BreakpointList::discard(const BreakpointRecord& record, const std::string& openPath) {
    if (record.path == openPath) marks_.ClearBreakpointMark(record.line - 1);
    if (concernsEngine(record)) RemoveEngineBreakpoint(record);
    std::erase(records_, record);
}

void BreakpointList::ApplyBreakpoints(const std::string& openPath, const Report& report) {
    std::set<std::string> unloaded;
    // Runs over a copy, because `discard` erases from `records_` while it still compares with
    // `record`.
    for (const BreakpointRecord& record : std::vector{records_}) {
        if (record.path.empty() || unloaded.contains(record.path)) continue;
        // A script that does not compile is the run's to report, and its breakpoints wait for a text that does.
        HMOXMODULE module = 0;
        if (LoadModule(record.path, module) != 0) {
            // Remembered, so that a script with three breakpoints that fails to load is tried
            // once, not three times.
            unloaded.insert(record.path);
            continue;
        }
        const MOXSTATUS status = SetEngineBreakpoint(module, record.line);
        if (status == 0) continue;
        if (status != MOX_NO_STATEMENT) return report(status, record);
        report(0, record);
        return discard(record, openPath);
    }
}

// Leaves the marks alone: one that stays on a line becomes a record again at the next
// `CollectBreakpoints`.
void BreakpointList::ClearAllBreakpoints() {
    if (isPaused_ && !records_.empty()) clearSlots([](const BreakpointLocation&) { return true; });
    records_.clear();
}

}  // namespace kx::editor
