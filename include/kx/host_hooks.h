/* The routines that a client installs in its engine instance. A host has no need to call them; they are exported for
 * one that installs a routine of its own and passes on what it does not handle.
 */
#ifndef KX_HOST_HOOKS_H
#define KX_HOST_HOOKS_H

#include <kx/host.h>

/** The statement callback: it calls the host's, and pauses, steps and stops as the run state says. */
KX_API MOXSTATUS _KXEXECCALLBACK(MOXSTATUS code, MOX_HCONTEXT context) KX_NOEXCEPT;

/** The error-text callback: it asks the process's client's window, and has a general text for the rest. */
KX_API int16_t _KXERRORTEXTCALLBACK(MOXSTATUS code, char* buffer, int16_t size) KX_NOEXCEPT;

/** The compile callbacks, which apply the client's KX_COMPILE_ options. */
KX_API int16_t _KXCOMPILEERRORCALLBACK(MOX_HCONTEXT context, int16_t kind, MOXSTATUS code, int32_t line,
                                       const char* source, const char* text) KX_NOEXCEPT;
KX_API int16_t _KXCOMPILEIMPLICITCALLBACK(MOX_HCONTEXT context, const char* name) KX_NOEXCEPT;

/** qzRunScript: the statement raises a failure, the function returns it. */
KX_API void _KXRUNSCRIPT(MOX_HCONTEXT context, const StringDescr* name, const StringDescr* arguments) KX_NOEXCEPT;
KX_API int32_t _KXRUNSCRIPTEX(MOX_HCONTEXT context, const StringDescr* name, const StringDescr* arguments) KX_NOEXCEPT;

/* The file-system hooks, which turn the name of a script into one of its streams. */

/** Opens the script's module for this host, compiling it first if there is none. */
KX_API HMOXFILE _KXRUNOPENBINARYSTREAM(HMOX instance, const char* name, uint16_t mode) KX_NOEXCEPT;
/** Always fails: a run writes nothing through the hooks. */
KX_API HMOXFILE _KXRUNCREATESTREAM(HMOX instance, const char* name, uint16_t attribute, uint32_t size) KX_NOEXCEPT;
/** Opens the text of a script or an include file. */
KX_API HMOXFILE _KXCOMPILEOPENSOURCESTREAM(HMOX instance, const char* name, uint16_t mode) KX_NOEXCEPT;
/** Starts the module for this host in the script that is being compiled. */
KX_API HMOXFILE _KXCOMPILECREATEBINARYSTREAM(HMOX instance, const char* name, uint16_t attribute,
                                             uint32_t size) KX_NOEXCEPT;
KX_API MOXSTATUS _KXCLOSESTREAM(HMOX instance, HMOXFILE file) KX_NOEXCEPT;
KX_API int32_t _KXSEEKSTREAM(HMOX instance, HMOXFILE file, int32_t offset, int16_t origin) KX_NOEXCEPT;
KX_API int32_t _KXREADSOURCESTREAM(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;
KX_API int32_t _KXREADBINARYSTREAM(HMOX instance, HMOXFILE file, void* buffer, uint32_t count) KX_NOEXCEPT;
/** Complements the caller's bytes in place, and leaves them so. */
KX_API int32_t _KXWRITEBINARYSTREAM(HMOX instance, HMOXFILE file, const void* data, uint32_t count) KX_NOEXCEPT;
/** Finds a storage's name as it is, and anything else as the instance did before. */
KX_API MOXSTATUS _KXSEARCHPATH(HMOX instance, uint16_t flags, const char* directories, const char* name,
                               int16_t extensionCount, const char* const* extensions, char* path,
                               int16_t size) KX_NOEXCEPT;

#endif
