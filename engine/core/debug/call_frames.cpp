// The enumeration of a thread's active procedures.
#include <kx/debug.h>

#include "engine/core/debug/cursor.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/modules/module.h"

struct _TAGHMOXFRAMEENUM : kx::Cursor<CallFrameInfo> {};

using namespace kx;

MOXSTATUS kx::host::entries::MOXBEGINENUMCALLFRAME(HMOXTHREAD handle, HMOXFRAMEENUM* cursor) {
    return ExportStatus([&] {
        const moxThread* thread = moxThread::fromHandle(handle);
        if (!thread) return Error::NotAThread;
        if (!cursor) return Error::InvalidProcedureCall;

        const std::vector<ActiveProcedure> frames = ActiveProcedures(*thread);
        auto level = static_cast<int16_t>(frames.size());
        std::vector<CallFrameInfo> records;
        for (const ActiveProcedure& frame : frames) {
            CallFrameInfo info{.module = frame.module->handle,
                               .procedure = static_cast<int16_t>(frame.procedure),
                               .line = frame.line,
                               .callLevel = level--,
                               .object = frame.object};
            CopyName(info.moduleName, frame.module->name);
            CopyName(info.procedureName, frame.module->procedures[frame.procedure].name);
            records.push_back(info);
        }
        *cursor = new _TAGHMOXFRAMEENUM{{std::move(records)}};
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXGETNEXTCALLFRAME(HMOXFRAMEENUM cursor, CallFrameInfo* info, int16_t size) {
    return NextRecord<CallFrameInfo>(cursor, info, size, Error::BadCallFrameInfoSize);
}

MOXSTATUS kx::host::entries::MOXENDENUMCALLFRAME(HMOXFRAMEENUM cursor) {
    delete cursor;
    return 0;
}
