/* Engine instances. An instance is one host's private engine: its names, modules, threads, Globals and settings.
 * Instances share nothing but the international settings.
 *
 * Every call that takes an HMOX and returns a status gives 5 for a null handle or a null required pointer, and 7 when
 * memory runs out.
 */
#ifndef KX_INSTANCE_H
#define KX_INSTANCE_H

#include <kx/base.h>
#include <kx/memory.h>

/** The instance flags. A new instance has none of them. */
enum {
    MOX_INSTANCE_EMPTY_TEXT = 0x0001,         /**< An empty ByVal String reaches a library as "" and not as null. */
    MOX_INSTANCE_LOCAL_RESOLVERS = 0x0002,    /**< What a name resolver registers lasts for that compile only. */
    MOX_INSTANCE_SUSPEND_WAITS = 0x0004,      /**< A script that waits for the user suspends its thread. */
    MOX_INSTANCE_TICKS_IN_DIALOGS = 0x0008,   /**< Timed statement callbacks go on while a dialog runs. */
    MOX_INSTANCE_DEFINITION_UNITS = 0x0010,   /**< Dialogs are in definition units, and their combo boxes static. */
    MOX_INSTANCE_NEW_DATA_VALUES = 0x0020,    /**< A routine's data-type result is new, and the script releases it. */
    MOX_INSTANCE_VALIDATE_OBJECTS = 0x0040,   /**< An object pointer is tested for being readable before its use. */
    MOX_INSTANCE_LINE_ENDS = 0x0080,          /**< The user I/O callback is given the line ends too. */
    MOX_INSTANCE_BRACKET_MEMBERS = 0x0100,    /**< A member access may follow a closing bracket. */
    MOX_INSTANCE_RAISE_AT_ONCE = 0x0200,      /**< MOXTHREADERROR does not return to the routine that calls it. */
    MOX_INSTANCE_NUMBER_ALL_BUTTONS = 0x0800, /**< OK and Cancel count when a dialog's buttons are numbered. */
    MOX_INSTANCE_COPY_VARIANT_TEXT = 0x4000,  /**< A String variant is copied whenever it is pushed. */
    MOX_INSTANCE_GETOBJECT_CREATES = 0x8000,  /**< GetObject with a class alone creates a new object. */
    MOX_INSTANCE_NO_DEFAULT_VALUES = 0x10000, /**< A variant's object is never read through its default member. */
    MOX_INSTANCE_TRANSPOSE_QUERIES = 0x20000  /**< SQLRetrieve exchanges the roles of the array's dimensions. */
};

/** The engine's version number. Needs no instance. */
KX_API int16_t MOXVERSION(void) KX_NOEXCEPT;

/** Creates an instance, makes it the current one and stores its handle. MOXTERMINATE ends it.
 *  `ownerWindow` (may be 0) owns the windows of its scripts. The host gets `valueCount` slots for
 *  MOXSETINSTANCELONG. A failure gives its code and leaves `*instance` null. */
KX_API MOXSTATUS MOXINITIATEEX(HMOX* instance, intptr_t ownerWindow, int16_t valueCount) KX_NOEXCEPT;

/** MOXINITIATEEX without slots. */
KX_API MOXSTATUS MOXINITIATE(HMOX* instance, intptr_t ownerWindow) KX_NOEXCEPT;

/** Ends the instance with its threads, modules, Globals, open files and every block of its heap. Suspended and
 *  stopped threads are halted first. After a failure the instance still exists:
 *  -1104 means that the caller is inside one of its runs or compiles (a run has been asked to halt: call again once it
 *  has returned); any other code was posted by a class while a Global's object was being released. */
KX_API MOXSTATUS MOXTERMINATE(HMOX instance) KX_NOEXCEPT;

/** Closes every file that the instance's scripts left open. */
KX_API MOXSTATUS MOXRESET(HMOX instance) KX_NOEXCEPT;

/** Stores the instance that was last created or run, or null when that one has been terminated. */
KX_API MOXSTATUS MOXGETCURRENTINSTANCE(HMOX* instance) KX_NOEXCEPT;

/** The window given at creation. */
KX_API intptr_t MOXGETOWNERWND(HMOX instance) KX_NOEXCEPT;

/** The MOX_INSTANCE_ flags. */
KX_API uint32_t MOXGETINSTANCEFLAGS(HMOX instance) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETINSTANCEFLAGS(HMOX instance, uint32_t flags) KX_NOEXCEPT;

/** One value that is the host's own, 0 at first. Callbacks use it to find their way back to the host's objects. */
KX_API MOXSTATUS MOXGETCLIENTINSTANCEDATA(HMOX instance, intptr_t* data) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETCLIENTINSTANCEDATA(HMOX instance, intptr_t data) KX_NOEXCEPT;

/** The instance's heap, for MOXALLOCMEM. The instance owns it; what is left in it goes with the instance. */
KX_API HMOXHEAP MOXGETINSTANCEHEAP(HMOX instance) KX_NOEXCEPT;

#endif
