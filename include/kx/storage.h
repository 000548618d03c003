/* Storages: compound files, held in memory. A script file is one; docs/file-formats.md says what its streams hold.
 *
 * All changes are made in memory, and reach the file only through KXSTORAGECOMMIT, all or none of them. Stream names
 * have at most 31 characters and ignore case. A call gives 45534 for a handle that is not open or a missing argument.
 */
#ifndef KX_STORAGE_H
#define KX_STORAGE_H

#include <kx/base.h>

typedef struct KXSTORAGE* HKXSTORAGE;

/** A class id or format id, as it lies in a file. */
typedef struct KXCLASSID {
    uint8_t bytes[16];
} KXCLASSID;

/** {6662ED40-0DC7-101B-A666-04021C007002}, the class of a script file, as the contents of an initialiser. */
#define KX_SCRIPT_CLASS_ID \
    0x40, 0xED, 0x62, 0x66, 0xC7, 0x0D, 0x1B, 0x10, 0xA6, 0x66, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02

/** The streams of a script file. Its text is in one of the first two. */
#define KX_SOURCE_STREAM "Source"         /**< The text, with every byte complemented. */
#define KX_CONTENTS_STREAM "Contents"     /**< The text as it is. */
#define KX_BINARY_STREAM_PREFIX "Binary " /**< With a host's version text: its compiled module, complemented. */
#define KX_SUMMARY_STREAM "\005SummaryInformation"

/** How to open a file. */
enum {
    KX_STORAGE_READ = 0,  /**< It cannot be committed. */
    KX_STORAGE_UPDATE = 1 /**< Nobody else can open it for update until it is released. */
};

/** Makes an empty storage that lives in memory alone. */
KX_API MOXSTATUS KXSTORAGECREATE(HKXSTORAGE* storage) KX_NOEXCEPT;

/** Makes an empty storage, open for update, whose commit creates or replaces the file. */
KX_API MOXSTATUS KXSTORAGECREATEFILE(const char* path, HKXSTORAGE* storage) KX_NOEXCEPT;

/** Reads a compound file. Gives 53 when it is missing, 64 for a bad name, 67 for too many open files, 75 when it is
 *  protected or in use, 45525 when it is no compound file, -1012 when it is damaged. */
KX_API MOXSTATUS KXSTORAGEOPEN(const char* path, int16_t mode, HKXSTORAGE* storage) KX_NOEXCEPT;

/** Writes the file. After a failure the file is as it was: 75 when it is protected or in use, 61 for a full disk (or
 *  quota), 7 for lack of memory, and -2245 when writing fails otherwise, as on an error of the device. */
KX_API MOXSTATUS KXSTORAGECOMMIT(HKXSTORAGE storage) KX_NOEXCEPT;

/** Ends the handle, and drops what has not been committed. */
KX_API MOXSTATUS KXSTORAGERELEASE(HKXSTORAGE storage) KX_NOEXCEPT;

KX_API MOXSTATUS KXSTORAGEGETCLASS(HKXSTORAGE storage, KXCLASSID* id) KX_NOEXCEPT;
KX_API MOXSTATUS KXSTORAGESETCLASS(HKXSTORAGE storage, const KXCLASSID* id) KX_NOEXCEPT;

/** Finds a stream's bytes, which are the storage's own and good until it is next changed. 53 when there is none. */
KX_API MOXSTATUS KXSTORAGEREAD(HKXSTORAGE storage, const char* name, const void** bytes, size_t* length) KX_NOEXCEPT;

/** Creates or replaces a stream; 64 for a name that no stream can have. */
KX_API MOXSTATUS KXSTORAGEWRITE(HKXSTORAGE storage, const char* name, const void* bytes, size_t length) KX_NOEXCEPT;

/** 53 when there is no such stream. */
KX_API MOXSTATUS KXSTORAGEREMOVE(HKXSTORAGE storage, const char* name) KX_NOEXCEPT;

/** Copies the name of stream number `index`, from 0, as far as it fits with its NUL, cut at a whole character of
 *  UTF-8; -1072 when there are no more. */
KX_API MOXSTATUS KXSTORAGELIST(HKXSTORAGE storage, size_t index, char* name, size_t size) KX_NOEXCEPT;

#endif
