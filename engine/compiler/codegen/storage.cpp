// Hands out the offsets of the data and descriptor areas, and reuses the temporaries of one statement for the next.
#include "engine/compiler/codegen/storage.h"

#include <algorithm>
#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/type_info.h"

namespace kx::compiler {
namespace {

constexpr int kAreaLimit = 32767;

int AllocStorageOffset(moxParser& parser, StoragePool& pool, int size) {
    const int offset = pool.nextOffset;
    pool.nextOffset += RoundUpToSlots(size);
    if (pool.nextOffset > kAreaLimit) {
        // Starting again keeps the declarations that follow from each repeating the error.
        pool.nextOffset = 0;
        parser.diagnostics.report(Error::StorageTooLarge);
    }
    return offset;
}

int AllocReusableSlot(moxParser& parser, StoragePool& pool, int size) {
    size = RoundUpToSlots(size);
    for (StorageSlot& slot : pool.slots) {
        if (slot.cursor + size <= slot.end) return std::exchange(slot.cursor, slot.cursor + size);
        if (slot.end == pool.nextOffset) {
            // Nothing lies behind this slot, so it can grow.
            const int offset = AllocStorageOffset(parser, pool, size);
            slot.end = slot.cursor = offset + size;
            return offset;
        }
    }
    const int offset = AllocStorageOffset(parser, pool, size);
    pool.slots.push_back({.start = offset, .end = offset + size, .cursor = offset + size});
    return offset;
}

int AllocPoolTemporary(moxParser& parser, TempPool& pool, TypeHandle type) {
    if (pool.cursor == pool.offsets.size()) pool.offsets.push_back(DeclareHiddenVariable(parser, type).storageSlot);
    return pool.offsets[pool.cursor++];
}

void Clear(StoragePool& pool) {
    pool.slots.clear();
    pool.nextOffset = 0;
}

void Clear(TempPool& pool) {
    pool.offsets.clear();
    pool.cursor = 0;
}

}  // namespace

void ResetStoragePools(moxParser& parser) {
    StorageState& storage = parser.storage;
    Clear(storage.data);
    Clear(storage.descriptors);
    Clear(storage.variantTemporaries);
    Clear(storage.stringTemporaries);
}

StorageOffsets SaveStorageOffsets(const moxParser& parser) {
    return {.data = parser.storage.data.nextOffset, .descriptors = parser.storage.descriptors.nextOffset};
}

void RestoreStorageOffsets(moxParser& parser, StorageOffsets offsets) {
    parser.storage.data.nextOffset = offsets.data;
    parser.storage.descriptors.nextOffset = offsets.descriptors;
}

ModuleStorageScope::ModuleStorageScope(moxParser& parser) : parser_(parser), frameOffsets_(SaveStorageOffsets(parser)) {
    if (parser.procedure.isOpen()) RestoreStorageOffsets(parser, parser.storage.moduleOffsets);
}

ModuleStorageScope::~ModuleStorageScope() {
    if (!parser_.procedure.isOpen()) return;
    parser_.storage.moduleOffsets = SaveStorageOffsets(parser_);
    RestoreStorageOffsets(parser_, frameOffsets_);
}

int AllocVariableStorage(moxParser& parser, TypeHandle type) {
    return AllocStorageOffset(parser, parser.storage.data, ValueSize(parser, type));
}

int AllocRecordStorage(moxParser& parser, int size) {
    return AllocStorageOffset(parser, parser.storage.data, size);
}

int AllocDescriptorSlot(moxParser& parser) {
    return AllocStorageOffset(parser, parser.storage.descriptors, kDescriptorSlotSize);
}

int AllocTemporary(moxParser& parser, TypeHandle type) {
    if (type.is(TypeCode::String)) return AllocStringTemporary(parser);
    if (type.is(TypeCode::Variant)) {
        return AllocPoolTemporary(parser, parser.storage.variantTemporaries, TypeCode::Variant);
    }
    return AllocStatementBytes(parser, ValueSize(parser, type));
}

int AllocStringTemporary(moxParser& parser) {
    return AllocPoolTemporary(parser, parser.storage.stringTemporaries, TypeCode::String);
}

int AllocStatementBytes(moxParser& parser, int size) {
    return AllocReusableSlot(parser, parser.storage.data, size);
}

void BeginStatementStorage(moxParser& parser) {
    StorageState& storage = parser.storage;
    for (StorageSlot& slot : storage.data.slots) slot.cursor = slot.start;
    storage.variantTemporaries.cursor = 0;
    storage.stringTemporaries.cursor = 0;
}

void ReserveStatementStorage(moxParser& parser) {
    StorageState& storage = parser.storage;
    for (StorageSlot& slot : storage.data.slots) slot.start = slot.cursor;
    for (TempPool* pool : {&storage.variantTemporaries, &storage.stringTemporaries}) {
        pool->offsets.erase(pool->offsets.begin(), pool->offsets.begin() + std::exchange(pool->cursor, 0));
    }
}

void EndStatementStorage(moxParser& parser) {
    StorageState& storage = parser.storage;
    storage.releaseMaximum = std::max(storage.releaseMaximum, storage.releaseCounter);
    storage.releaseCounter = StorageState::kReleaseListHead;
}

void NoteReleaseEntry(moxParser& parser) {
    parser.storage.releaseCounter += StorageState::kReleaseEntrySize;
}

int TakeReleaseAreaSize(moxParser& parser) {
    return std::exchange(parser.storage.releaseMaximum, StorageState::kReleaseListHead);
}

}  // namespace kx::compiler
