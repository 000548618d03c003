/* Directory search, with the patterns and attributes of the language's Dir function. */
#ifndef KX_FIND_H
#define KX_FIND_H

#include <kx/base.h>
#include <kx/file_system.h>

/** Why a search has found nothing. */
enum { MOX_FIND_PATH_NOT_FOUND = 3, MOX_FIND_OUT_OF_MEMORY = 8, MOX_FIND_NO_MORE_FILES = 18 };

/** One entry, and all the state of its search: there is nothing to close. */
typedef struct KX_PACKED MOX_FINDRECORD {
    uint8_t state[21];  /**< The engine's. */
    uint8_t attributes; /**< MOX_ATTRIBUTE_ bits. */
    uint16_t time;      /**< Local. Bits 11-15 the hour, 5-10 the minute, 0-4 half the second. */
    uint16_t date;      /**< Bits 9-15 the years since 1980, 5-8 the month, 0-4 the day. */
    uint32_t size;      /**< 0xFFFFFFFF for 4 GiB and more. */
    char name[13];      /**< The first 12 characters of the name. To reach the file, use `longName`. */
    char longName[256];
    char pattern[4096]; /**< The engine's. */
} MOX_FINDRECORD;

/** Finds the first entry, in alphabetical order, that matches `pattern`: a path with "*" and "?" in its last part.
 *  Name and extension are matched apart and ignoring case, so "*.*" matches every name and "*" those without a dot.
 *  Hidden entries, system entries and directories are found only when their bit is in `attributes`.
 *  `context` may be NULL. Returns 0, or a MOX_FIND_ code. */
KX_API int16_t FINDFIRST(MOX_HCONTEXT context, const char* pattern, uint16_t attributes,
                         MOX_FINDRECORD* record) KX_NOEXCEPT;

/** Finds the entry that now follows the record's, which need no longer exist. Returns 0, or a MOX_FIND_ code. */
KX_API int16_t FINDNEXT(MOX_HCONTEXT context, MOX_FINDRECORD* record) KX_NOEXCEPT;

#endif
