// What the debugger's enumerations share. A cursor holds all its records from the start, so nothing that happens to
// the thread meanwhile can lead it astray.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/values/errors.h"
#include "engine/core/values/text_routines.h"

namespace kx {

template <class Record>
struct Cursor {
    std::vector<Record> records;
    size_t next = 0;
};

template <class Record>
MOXSTATUS NextRecord(Cursor<Record>* cursor, Record* record, int size, Error wrongSize) {
    if (size != sizeof(Record)) return ToStatus(wrongSize);
    if (!cursor || !record) return ToStatus(Error::InvalidProcedureCall);
    if (cursor->next == cursor->records.size()) return ToStatus(Error::EndOfEnumeration);
    *record = cursor->records[cursor->next++];
    return 0;
}

template <size_t Size>
void CopyName(char (&field)[Size], std::string_view name) {
    CopyTextBounded(field, Size, name, platform::kNameEncoding);
}

}  // namespace kx
