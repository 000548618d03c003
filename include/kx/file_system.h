/* The files that the engine compiles from, compiles to and loads: sources, include files and compiled modules. All go
 * through eight hooks of the instance, which a host may replace to serve them from elsewhere. A script's own Open
 * statement does not use them. The names that a script gives them (its include files, and the scripts that it calls
 * or runs) come as UTF-8, converted from a script in Windows-1252; a name of a script in UTF-8 that is not UTF-8 (a
 * computed one with a stray byte) reaches no hook, and is error 53, for read as UTF-8 it would name another file.
 */
#ifndef KX_FILE_SYSTEM_H
#define KX_FILE_SYSTEM_H

#include <kx/base.h>

/** What an open or create hook returns: any number of its choice, or MOX_NO_FILE for a failure. */
typedef uint32_t HMOXFILE;
#define MOX_NO_FILE 0x0000FFFFu

/** Open modes: one access, and at most one way of sharing. Sharing is an advisory lock. */
enum {
    MOX_OPEN_READ = 0,
    MOX_OPEN_WRITE = 1,
    MOX_OPEN_READ_WRITE = 2,
    MOX_SHARE_EXCLUSIVE = 0x10,
    MOX_SHARE_DENY_WRITE = 0x20,
    MOX_SHARE_DENY_READ = 0x30,
    MOX_SHARE_DENY_NONE = 0x40
};

/** The attributes of a file. */
enum {
    MOX_ATTRIBUTE_READ_ONLY = 0x01, /**< The owner's write bit is off. */
    MOX_ATTRIBUTE_HIDDEN = 0x02,    /**< Set with SetAttr, or the name starts with a dot. */
    MOX_ATTRIBUTE_SYSTEM = 0x04,
    MOX_ATTRIBUTE_VOLUME_LABEL = 0x08, /**< No entry has it. */
    MOX_ATTRIBUTE_DIRECTORY = 0x10,
    MOX_ATTRIBUTE_ARCHIVE = 0x20
};

enum { MOX_SEEK_START = 0, MOX_SEEK_CURRENT = 1, MOX_SEEK_END = 2 };

/** Where a search looks for a name that has no directory. */
enum { MOX_SEARCH_CURRENT_DIRECTORY = 1, MOX_SEARCH_LIST = 2 };

/** The hooks. Each does what the default routine of its name, below, does. */
typedef struct FileSystemHooks {
    MOXSTATUS(*searchPath)
    (uint16_t flags, const char* directories, const char* name, int16_t extensionCount, const char* const* extensions,
     char* path, int16_t size);
    HMOXFILE (*open)(const char* path, uint16_t mode);
    HMOXFILE (*create)(const char* path, uint16_t attribute, uint32_t expectedSize);
    MOXSTATUS (*close)(HMOXFILE file);
    int32_t (*seek)(HMOXFILE file, int32_t offset, int16_t origin);
    int32_t (*read)(HMOXFILE file, void* buffer, uint32_t count);
    int32_t (*write)(HMOXFILE file, const void* data, uint32_t count);
    uint32_t (*dateTime)(const char* path); /**< May be NULL. */
} FileSystemHooks;

/** The extended form, in which each hook is told the instance. */
typedef struct FileSystemHooksEx {
    MOXSTATUS(*searchPath)
    (HMOX instance, uint16_t flags, const char* directories, const char* name, int16_t extensionCount,
     const char* const* extensions, char* path, int16_t size);
    HMOXFILE (*open)(HMOX instance, const char* path, uint16_t mode);
    HMOXFILE (*create)(HMOX instance, const char* path, uint16_t attribute, uint32_t expectedSize);
    MOXSTATUS (*close)(HMOX instance, HMOXFILE file);
    int32_t (*seek)(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin);
    int32_t (*read)(HMOX instance, HMOXFILE file, void* buffer, uint32_t count);
    int32_t (*write)(HMOX instance, HMOXFILE file, const void* data, uint32_t count);
    uint32_t (*dateTime)(HMOX instance, const char* path);
} FileSystemHooksEx;

/** Installs hooks. `size` is that of the table, or that of its first seven members for a table without `dateTime`;
 *  any other gives -1071. */
KX_API MOXSTATUS MOXSETFILESYSTEM(HMOX instance, const FileSystemHooks* hooks, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETFILESYSTEMEX(HMOX instance, const FileSystemHooksEx* hooks, int16_t size) KX_NOEXCEPT;

/** Copies the installed hooks, or the default routines. -1071 for a wrong size, and when the host installed the other
 *  form. */
KX_API MOXSTATUS MOXGETFILESYSTEM(HMOX instance, FileSystemHooks* hooks, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETFILESYSTEMEX(HMOX instance, FileSystemHooksEx* hooks, int16_t size) KX_NOEXCEPT;

/* ---- The default routines, on ordinary files ---- */

/** Looks for the file `name` and stores its full path. A name with a directory is looked for only there; another in
 *  the current directory and then in `directories` (separated by ";"), as the flags allow. A name without an extension
 *  is tried with each of `extensions` in turn, and never bare. 53 when nothing is found; 64 for a bad name, or a path
 *  that does not fit in `size` bytes. */
KX_API MOXSTATUS MOXSEARCHPATH(uint16_t flags, const char* directories, const char* name, int16_t extensionCount,
                               const char* const* extensions, char* path, int16_t size) KX_NOEXCEPT;

/** Opens an existing file. */
KX_API HMOXFILE MOXOPENFILE(const char* path, uint16_t mode) KX_NOEXCEPT;

/** Starts a new file for reading and writing; the size is a hint. It takes the place of an existing one only when it
 *  is closed and every write has succeeded. */
KX_API HMOXFILE MOXCREATFILE(const char* path, uint16_t attribute, uint32_t expectedSize) KX_NOEXCEPT;

/** 0, or -1 on failure. The handle is gone either way. */
KX_API MOXSTATUS MOXCLOSEFILE(HMOXFILE file) KX_NOEXCEPT;

/** The new position, or -1. */
KX_API int32_t MOXLSEEKFILE(HMOXFILE file, int32_t offset, int16_t origin) KX_NOEXCEPT;

/** The number of bytes read, 0 at the end of the file, or -1. */
KX_API int32_t MOXREADFILE(HMOXFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;

/** The number of bytes written, or -1. */
KX_API int32_t MOXWRITEFILE(HMOXFILE file, const void* data, uint32_t count) KX_NOEXCEPT;

/** When the file was last changed, in local time, or 0 if there is no such file. From the top bit down: years since
 *  1980 (7 bits), month (4), day (5), hour (5), minute (6), seconds / 2 (5). */
KX_API uint32_t MOXFILEDATETIME(const char* path) KX_NOEXCEPT;

/* The same in the extended form. They ignore the instance. */
KX_API MOXSTATUS MOXSEARCHPATHEX(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                 int16_t extensionCount, const char* const* extensions, char* path,
                                 int16_t size) KX_NOEXCEPT;
KX_API HMOXFILE MOXOPENFILEEX(HMOX instance, const char* path, uint16_t mode) KX_NOEXCEPT;
KX_API HMOXFILE MOXCREATFILEEX(HMOX instance, const char* path, uint16_t attribute, uint32_t expectedSize) KX_NOEXCEPT;
KX_API MOXSTATUS MOXCLOSEFILEEX(HMOX instance, HMOXFILE file) KX_NOEXCEPT;
KX_API int32_t MOXLSEEKFILEEX(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin) KX_NOEXCEPT;
KX_API int32_t MOXREADFILEEX(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;
KX_API int32_t MOXWRITEFILEEX(HMOX instance, HMOXFILE file, const void* data, uint32_t count) KX_NOEXCEPT;
KX_API uint32_t MOXFILEDATETIMEEX(HMOX instance, const char* path) KX_NOEXCEPT;

/* ---- Calling the installed hooks, in whichever form they are. One that is NULL fails. ---- */

KX_API MOXSTATUS IMOXSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                int16_t extensionCount, const char* const* extensions, char* path,
                                int16_t size) KX_NOEXCEPT;
KX_API HMOXFILE IMOXOPENFILE(HMOX instance, const char* path, uint16_t mode) KX_NOEXCEPT;
KX_API HMOXFILE IMOXCREATFILE(HMOX instance, const char* path, uint16_t attribute, uint32_t expectedSize) KX_NOEXCEPT;
KX_API MOXSTATUS IMOXCLOSEFILE(HMOX instance, HMOXFILE file) KX_NOEXCEPT;
KX_API int32_t IMOXLSEEKFILE(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin) KX_NOEXCEPT;
KX_API int32_t IMOXREADFILE(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;
KX_API int32_t IMOXWRITEFILE(HMOX instance, HMOXFILE file, const void* data, uint32_t count) KX_NOEXCEPT;
KX_API uint32_t IMOXFILEDATETIME(HMOX instance, const char* path) KX_NOEXCEPT;

/* ---- Buffered files on top of the installed hooks ---- */

/** A file is either read or written; the first transfer decides. The handle may be reused once it is closed, and
 *  goes with its instance. */
typedef struct _TAGHMOXFSFILE* HMOXFSFILE;

/** NULL on failure. */
KX_API HMOXFSFILE MOXFSOPENFILE(HMOX instance, const char* path, uint16_t mode) KX_NOEXCEPT;
KX_API HMOXFSFILE MOXFSCREATFILE(HMOX instance, const char* path, uint16_t attribute,
                                 uint32_t expectedSize) KX_NOEXCEPT;

/** 52 for a file that is not open; -1 when written data was lost; else what the close hook returns. */
KX_API MOXSTATUS MOXFSCLOSEFILE(HMOXFSFILE file) KX_NOEXCEPT;

/** The new position, or -1. */
KX_API int32_t MOXFSLSEEKFILE(HMOXFSFILE file, int32_t offset, int16_t origin) KX_NOEXCEPT;

/** The number of bytes transferred: fewer than `count` at the end of the file and after an error. */
KX_API uint32_t MOXFSREADFILE(HMOXFSFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;
KX_API uint32_t MOXFSWRITEFILE(HMOXFSFILE file, const void* data, uint32_t count) KX_NOEXCEPT;

/** IMOXSEARCHPATH and IMOXFILEDATETIME. The latter gives 0 for a null instance. */
KX_API MOXSTATUS MOXFSSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                                 int16_t extensionCount, const char* const* extensions, char* path,
                                 int16_t size) KX_NOEXCEPT;
KX_API uint32_t MOXFSFILEDATETIME(HMOX instance, const char* path) KX_NOEXCEPT;

#endif
