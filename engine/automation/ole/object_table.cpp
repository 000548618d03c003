/*
 * Remembers member numbers in two small tables: one of objects with their counts, and one of names
 * and numbers for those objects. A number is given out only while its object has a row, and losing
 * that row clears its numbers too. Both tables take their stamps from one counter and replace the
 * row that was used longest ago.
 */
#include "engine/automation/ole/object_table.h"

#include <algorithm>

#include "platform/text/code_page.h"

namespace kx::automation {
namespace {

// Raised before each use, so a stamp is at least 1 and the age 0 is left for free rows.
uint64_t OleUseCounter = 0;

/// The first free row, else the one that has gone unused for longest.
template <class Rows>
auto& RowToReuse(Rows& rows) {
    // Ages of 5, 0 and 3 give the second row, which is free; 5, 9 and 3 give the third.
    const auto age = [](const auto& row) { return row.object ? row.stamp : 0; };
    return *std::min_element(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return age(a) < age(b); });
}

}  // namespace

OleObjectTable::OleObjectEntry* OleObjectTable::FindOleObjectEntry(void* object, bool create) {
    auto* row = std::find_if(objects_.begin(), objects_.end(), [&](const auto& each) { return each.object == object; });
    if (row == objects_.end()) {
        if (!create) return nullptr;
        row = &RowToReuse(objects_);
        // The old object's numbers must go with its row, or they would match again once that
        // address got a new row.
        if (row->object) ForgetOleObject(row->object);
        *row = {object};
    }
    row->stamp = ++OleUseCounter;
    return row;
}

std::optional<DISPID> OleObjectTable::lookUp(void* object, std::string_view name) {
    if (!FindOleObjectEntry(object, false)) return std::nullopt;
    for (DispIdCacheEntry& row : members_) {
        if (row.object != object || !platform::EqualsIgnoringCase(row.name, name)) continue;
        row.stamp = ++OleUseCounter;
        return row.id;
    }
    return std::nullopt;
}

void OleObjectTable::store(void* object, std::string_view name, DISPID id) {
    // This comes first because making room for the object may free member rows, which the next
    // line can then use.
    FindOleObjectEntry(object, true);
    DispIdCacheEntry& row = RowToReuse(members_);
    row.name = name;
    row.object = object;
    row.id = id;
    row.stamp = ++OleUseCounter;
}

void OleObjectTable::noteAddRef(void* object) {
    ++FindOleObjectEntry(object, true)->references;
}

void OleObjectTable::noteRelease(void* object) {
    OleObjectEntry* const row = FindOleObjectEntry(object, false);
    // After two noteAddRef calls, the second release forgets the object. A row that only `store`
    // made has a count of 0 and goes at the first release.
    if (row && (row->references == 0 || --row->references == 0)) ForgetOleObject(object);
}

void OleObjectTable::ForgetOleObject(void* object) {
    for (OleObjectEntry& row : objects_) {
        if (row.object == object) row.object = nullptr;
    }
    for (DispIdCacheEntry& row : members_) {
        if (row.object == object) row.object = nullptr;
    }
}

}  // namespace kx::automation
