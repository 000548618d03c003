// Offsets for variables and temporaries: in the module's areas at script level, in the frame inside a procedure.
// Every offset and size is a multiple of 4, and no area grows beyond 32,764 bytes without an error being reported.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/values/type_handle.h"

namespace kx::compiler {

class moxParser;

/// `size` as a whole number of 4-byte slots.
constexpr int RoundUpToSlots(int size) {
    return (size + 3) & ~3;
}

/// A stretch of an area that each statement uses afresh for its temporaries.
struct StorageSlot {
    int start = 0;
    int end = 0;
    int cursor = 0;
};

struct StoragePool {
    std::vector<StorageSlot> slots;
    int nextOffset = 0;  ///< The size of the area so far.
};

/// Temporaries that own something, and so are declared as variables to be released with the frame.
struct TempPool {
    std::vector<int> offsets;
    size_t cursor = 0;  ///< How many of them the current statement has taken.
};

/// The sizes of the two areas.
struct StorageOffsets {
    int data = 0;
    int descriptors = 0;
};

struct StorageState {
    /// A pending-release list is a count and its entries.
    static constexpr int kReleaseListHead = 4;
    static constexpr int kReleaseEntrySize = 8;

    StoragePool data;         ///< Numbers, Variants, objects and records.
    StoragePool descriptors;  ///< Strings, arrays and dialog descriptions.
    TempPool variantTemporaries;
    TempPool stringTemporaries;
    int releaseCounter = kReleaseListHead;
    int releaseMaximum = kReleaseListHead;
    StorageOffsets moduleOffsets;  ///< The module's areas, set aside while a procedure compiles.
};

/// Starts both areas at 0, without temporaries.
void ResetStoragePools(moxParser& parser);
StorageOffsets SaveStorageOffsets(const moxParser& parser);
void RestoreStorageOffsets(moxParser& parser, StorageOffsets offsets);

/// While one exists inside a procedure, variables are placed in the module's areas and not in the frame.
class ModuleStorageScope {
public:
    explicit ModuleStorageScope(moxParser& parser);
    ModuleStorageScope(const ModuleStorageScope&) = delete;
    ModuleStorageScope& operator=(const ModuleStorageScope&) = delete;
    ~ModuleStorageScope();

private:
    moxParser& parser_;
    StorageOffsets frameOffsets_;
};

// Storage for variables.
int AllocVariableStorage(moxParser& parser, TypeHandle type);
int AllocRecordStorage(moxParser& parser, int size);
int AllocDescriptorSlot(moxParser& parser);

// Storage that lasts to the end of the statement. A String temporary lies in the descriptor area.
int AllocTemporary(moxParser& parser, TypeHandle type);
int AllocStringTemporary(moxParser& parser);
int AllocStatementBytes(moxParser& parser, int size);

/// Frees the temporaries of the previous statement.
void BeginStatementStorage(moxParser& parser);
void EndStatementStorage(moxParser& parser);
/// Keeps the temporaries of the current statement from later ones, into which its code is going to be copied.
void ReserveStatementStorage(moxParser& parser);
/// Makes room for one more entry in the pending-release list while the current statement runs.
void NoteReleaseEntry(moxParser& parser);
/// The size of the largest pending-release list since the last call.
int TakeReleaseAreaSize(moxParser& parser);

}  // namespace kx::compiler
