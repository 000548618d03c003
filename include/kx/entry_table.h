/* The host-product API as one table, for a host that loads the library at run time and looks up a single name. */
#ifndef KX_ENTRY_TABLE_H
#define KX_ENTRY_TABLE_H

#include <kx/host.h>

/** The entries, in their order. */
#define KX_ENTRY_POINTS(ENTRY)     \
    ENTRY(KXINITIATE)              \
    ENTRY(KXCOMPILE)               \
    ENTRY(KXEDIT)                  \
    ENTRY(KXRUN)                   \
    ENTRY(KXTERMINATE)             \
    ENTRY(KXGETCLIENTINSTANCEDATA) \
    ENTRY(KXSETCLIENTINSTANCEDATA) \
    ENTRY(KXREGISTERCONST)         \
    ENTRY(KXREGISTERCONSTS)        \
    ENTRY(KXREGISTERPROC)          \
    ENTRY(KXREGISTERPROCS)         \
    ENTRY(KXREGISTERVAR)           \
    ENTRY(KXREGISTERVARS)          \
    ENTRY(KXFLOATSIGNALHANDLER)    \
    ENTRY(KXGETERRORINFO)          \
    ENTRY(KXGETERRORTEXT)          \
    ENTRY(KXSIGNAL)                \
    ENTRY(KXOKAYTOTERMINATE)       \
    ENTRY(KXQUERYEDITFILE)         \
    ENTRY(KXREFRESHEDITFILE)       \
    ENTRY(DEFKXMPROC)              \
    ENTRY(KXSHUTDOWNEDITOR)        \
    ENTRY(KXGETEDITORHWND)         \
    ENTRY(KXISSCRIPT)              \
    ENTRY(KXINPUTBOX)              \
    ENTRY(KXCOMPILESTORAGE)        \
    ENTRY(KXRUNSTORAGE)            \
    ENTRY(KXRUNBUFFER)             \
    ENTRY(KXREGISTERCLASS)         \
    ENTRY(KXREGISTERMETHODS)       \
    ENTRY(KXCREATEDEFAULTOBJECT)   \
    ENTRY(KXGETARRAYINFO)          \
    ENTRY(KXGETARRAYBOUNDS)        \
    ENTRY(KXGETARRAYELEMENT)       \
    ENTRY(KXREGISTERCONSTSEX)      \
    ENTRY(KXREGISTERCLASSEX)       \
    ENTRY(KXCOMPILEBUFFER)         \
    ENTRY(KXRUNSTATE)              \
    ENTRY(KXRESETERRORINFO)

/** Each member has the name and the type of its call: `table.KXRUN(client, path, NULL, 0, 0)`. */
typedef struct KXENTRYTABLE {
#ifdef __cplusplus
#define KX_ENTRY_MEMBER(name) decltype(&::name) name;
#else
#define KX_ENTRY_MEMBER(name) __typeof__(&name) name;
#endif
    KX_ENTRY_POINTS(KX_ENTRY_MEMBER)
#undef KX_ENTRY_MEMBER
} KXENTRYTABLE;

enum { KX_WHOLE_TABLE = 1, KX_PART_OF_TABLE = 2 };

/** Clears `size` bytes and stores the entries that fit into them. Returns 0, and writes nothing, when that is less than
 *  one entry or more than the table. */
KX_API int16_t KXGETFUNCTIONPOINTERS(KXENTRYTABLE* table, int16_t size) KX_NOEXCEPT;

#endif
