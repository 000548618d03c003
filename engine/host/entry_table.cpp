// The table of entry points, and the bodies of the entries that only pass a call on to the engine.
#include <kx/dialogs.h>
#include <kx/entry_table.h>

#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/host/client.h"

using namespace kx::host;

// Returns 0 for a null table and for a size, negative ones included, below one pointer or above
// the whole table.
int16_t kx::host::entries::KXGETFUNCTIONPOINTERS(KXENTRYTABLE* table, int16_t size) {
#define KX_ADDRESS_OF(name) ::name,
    static constexpr KXENTRYTABLE kEntries{KX_ENTRY_POINTS(KX_ADDRESS_OF)};
#undef KX_ADDRESS_OF
    // A new entry does not compile until the count is changed here too.
    static_assert(sizeof kEntries == 39 * sizeof(MOXPROC));

    if (!table || size < int{sizeof(MOXPROC)} || size > int{sizeof kEntries}) return 0;
    // Zeroing first leaves no stale bytes after the last whole pointer. With 8-byte pointers, a
    // size of 20 clears 20 bytes and copies 16, which gives two entries.
    std::memset(table, 0, size);
    std::memcpy(table, &kEntries, size - size % sizeof(MOXPROC));
    return size == sizeof kEntries ? KX_WHOLE_TABLE : KX_PART_OF_TABLE;
}

void entries::KXFLOATSIGNALHANDLER(int signal, int subCode) {
    MOXFLOATSIGNALHANDLER(signal, subCode);
}

MOXSTATUS entries::KXGETARRAYINFO(const MOX_TAGARRAY* array, ArrayInfo* info, int16_t size) {
    return ::MOXGETARRAYINFO(array, info, size);
}

MOXSTATUS entries::KXGETARRAYBOUNDS(const MOX_TAGARRAY* array, MOX_TAGBOUNDS* bounds, int16_t capacity) {
    return ::MOXGETARRAYBOUNDS(array, bounds, capacity);
}

// The engine takes the count before the indexes.
MOXSTATUS entries::KXGETARRAYELEMENT(const MOX_TAGARRAY* array, const int16_t* indexes, int16_t count, void** element) {
    return ::MOXGETARRAYELEMENT(array, indexes, count, element);
}

StringDescr entries::KXINPUTBOX(const StringDescr* prompt, const StringDescr* title, const StringDescr* defaultText,
                                const int16_t* x, const int16_t* y, uint16_t flags) {
    // The caller passes no handle, so the process's client supplies the instance; without one the
    // result is an empty descriptor.
    const ClientRecord* client = ProcessClient();
    return client ? ::MOXINPUTBOX(client->instance, prompt, title, defaultText, x, y, flags) : StringDescr{};
}
