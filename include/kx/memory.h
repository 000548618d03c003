/* Engine heaps. A block belongs to the heap it came from and goes when that heap is destroyed, so an owner need not
 * free its blocks one by one. Blocks never move, are aligned to 16 bytes, and lie below 2 GiB: their addresses fit the
 * 32-bit slots of scripts. An instance's own heap comes from MOXGETINSTANCEHEAP.
 */
#ifndef KX_MEMORY_H
#define KX_MEMORY_H

#include <kx/base.h>

typedef struct HeapHead* HMOXHEAP;

/** A new, empty heap, or NULL when memory is exhausted. The flags are ignored. */
KX_API HMOXHEAP MOXCREATEHEAP(uint16_t flags) KX_NOEXCEPT;

/** The same. A heap grows as it is used, so the size is ignored, and so is the name. */
KX_API HMOXHEAP MOXCREATEHEAPEX(uint16_t flags, uint32_t initialSize, const char* name) KX_NOEXCEPT;

/** Frees a heap from MOXCREATEHEAP with all its blocks. NULL is ignored. Returns 0. */
KX_API MOXSTATUS MOXDESTROYHEAP(HMOXHEAP heap) KX_NOEXCEPT;

/** A zero-filled block of at least `size` bytes. NULL when the size is 0 or memory is exhausted. */
KX_API void* MOXALLOCMEM(HMOXHEAP heap, uint32_t size) KX_NOEXCEPT;

/** A new block from the same heap, with as much of the old contents as fits and zeros beyond; the old block is freed.
 *  NULL when `block` is NULL or already free, the size is 0 or memory is exhausted: the old block is then untouched. */
KX_API void* MOXREALLOCMEM(void* block, uint32_t size) KX_NOEXCEPT;

/** Fills a block with 0xFF and frees it. NULL, memory that belongs to no heap, an address inside a block, and a block
 *  that is already free are ignored, so a second free does no harm as long as the block has not been handed out
 *  again. Returns 0. */
KX_API MOXSTATUS MOXFREEMEM(void* block) KX_NOEXCEPT;

/** The usable size of a block, at least what was asked for. 0 for memory that belongs to no heap. */
KX_API uint32_t MOXMEMSIZE(const void* block) KX_NOEXCEPT;

/** Stores the heap that owns a block, or NULL if none does. Returns 0. */
KX_API MOXSTATUS MOXQUERYHEAP(const void* block, HMOXHEAP* heap) KX_NOEXCEPT;

/** Always 0: heaps keep no total. */
KX_API uint32_t MOXHEAPSIZE(HMOXHEAP heap) KX_NOEXCEPT;

#endif
