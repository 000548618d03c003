// Every function that the library exports, and the boundary around each. A host calls the boundary, which calls the
// export's body in kx::host::entries and turns whatever the body throws into the export's failure, so that no
// exception reaches a host, whichever export it calls and however short memory is.
//
// KX_EXPORTS is the one list of them, in a part for each piece of the engine: the piece's boundaries.cpp defines the
// boundaries of its part, this header declares each body, and a test holds the list against the library's dynamic
// symbols. An export is written by adding its line to the part of the piece that defines its body, as
// `kx::host::entries::NAME` and without noexcept; defining the public name itself clashes with its boundary, and a
// public name that is missing here fails that test. Each line gives the name, the number of
// parameters (Vn for n and then "..."; the body then takes a va_list in their place) and what the boundary returns
// when the body throws:
//   kStatus       the status of what was thrown: 7 for lack of memory
//   kFailureType  MOX_TYPE_FAILURE with that status in the high half
//   kZero         0, null, or an empty descriptor or variant
//   kNothing      for an export that returns nothing
//   a number      as the export's header documents it
#pragma once

#include <kx/automation.h>
#include <kx/classes.h>
#include <kx/compile.h>
#include <kx/context.h>
#include <kx/dates.h>
#include <kx/dde.h>
#include <kx/debug.h>
#include <kx/dialogs.h>
#include <kx/editor.h>
#include <kx/entry_table.h>
#include <kx/file_system.h>
#include <kx/find.h>
#include <kx/format.h>
#include <kx/globals.h>
#include <kx/help.h>
#include <kx/hooks.h>
#include <kx/host.h>
#include <kx/host_hooks.h>
#include <kx/instance.h>
#include <kx/invoke.h>
#include <kx/memory.h>
#include <kx/modules.h>
#include <kx/native.h>
#include <kx/registration.h>
#include <kx/self_test.h>
#include <kx/storage.h>
#include <kx/thread.h>
#include <kx/type_info.h>
#include <kx/values.h>
#include <kx/window.h>

#include <cstdarg>

// clang-format off
/// The exports whose bodies are in engine/core.
#define KX_CORE_EXPORTS(EXPORT)                   \
    /* classes.h */                               \
    EXPORT(MOXREGISTERCLASS, 13, kFailureType)    \
    EXPORT(MOXREGISTERMETHOD, 5, kStatus)         \
    EXPORT(MOXGETCLASS, 2, kFailureType)          \
    EXPORT(MOXGETCLASSEX, 3, kFailureType)        \
    EXPORT(MOXGETCLASSAPPL, 3, kStatus)           \
    EXPORT(MOXLOCATETYPE, 3, kStatus)             \
    EXPORT(MOXUNREGISTERVARFUNC, 2, kStatus)      \
    EXPORT(MOXUNREGISTERMETHOD, 4, kStatus)       \
    EXPORT(MOXUNREGISTERTYPE, 2, kStatus)         \
    EXPORT(MOXUNREGISTERCLEAN, 2, kStatus)        \
    EXPORT(MOXCALLINGCONVENTIONMAP, 4, kStatus)   \
    /* context.h */                               \
    EXPORT(MOXCONTEXT, 3, kStatus)                \
    EXPORT(MOXGETPLAINERRORTEXT, 3, kZero)        \
    EXPORT(MOXGETINSTANCEERROR, 4, kZero)         \
    EXPORT(MOXGETERRORTEXT, 3, kZero)             \
    EXPORT(MOXGETOBJLONG, 3, kStatus)             \
    EXPORT(MOXSETOBJLONG, 3, kStatus)             \
    EXPORT(MOXGETOBJLONGCOUNT, 1, kZero)          \
    EXPORT(MOXSETOBJLONGCOUNT, 2, kStatus)        \
    EXPORT(MOXGETINSTANCELONG, 3, kStatus)        \
    EXPORT(MOXSETINSTANCELONG, 3, kStatus)        \
    EXPORT(MOXTIMEUS, 0, kZero)                   \
    EXPORT(MOXTIMEMS, 0, kZero)                   \
    EXPORT(MOXFLOATSIGNALHANDLER, 2, kNothing)    \
    /* debug.h */                                 \
    EXPORT(MOXSETBREAKPOINT, 5, kStatus)          \
    EXPORT(MOXGETBREAKPOINT, 4, kStatus)          \
    EXPORT(MOXBEGINENUMCALLFRAME, 2, kStatus)     \
    EXPORT(MOXGETNEXTCALLFRAME, 3, kStatus)       \
    EXPORT(MOXENDENUMCALLFRAME, 1, kStatus)       \
    EXPORT(MOXBEGINENUMVAR, 5, kStatus)           \
    EXPORT(MOXBEGINENUMVAROBJECT, 6, kStatus)     \
    EXPORT(MOXGETNEXTVAR, 3, kStatus)             \
    EXPORT(MOXENDENUMVAR, 1, kStatus)             \
    EXPORT(MOXGETVARINFO, 7, kStatus)             \
    EXPORT(MOXGETVARINFOOBJECT, 8, kStatus)       \
    EXPORT(MOXBEGINENUMTYPE, 4, kStatus)          \
    EXPORT(MOXGETNEXTTYPE, 3, kStatus)            \
    EXPORT(MOXENDENUMTYPE, 1, kStatus)            \
    EXPORT(MOXFINDTYPE, 5, kStatus)               \
    EXPORT(MOXGETTYPEINFO, 6, kStatus)            \
    EXPORT(MOXGETTYPEMEMBERS, 6, kStatus)         \
    EXPORT(MOXFINDMEMBER, 7, kStatus)             \
    EXPORT(MOXGETADTMEMBER, 7, kStatus)           \
    EXPORT(MOXSETADTMEMBER, 7, kStatus)           \
    EXPORT(MOXGETARRAYINFO, 3, kStatus)           \
    EXPORT(MOXGETARRAYBOUNDS, 3, kStatus)         \
    EXPORT(MOXGETARRAYELEMENT, 4, kStatus)        \
    /* file_system.h */                           \
    EXPORT(MOXSETFILESYSTEM, 3, kStatus)          \
    EXPORT(MOXSETFILESYSTEMEX, 3, kStatus)        \
    EXPORT(MOXGETFILESYSTEM, 3, kStatus)          \
    EXPORT(MOXGETFILESYSTEMEX, 3, kStatus)        \
    EXPORT(MOXSEARCHPATH, 7, kStatus)             \
    EXPORT(MOXOPENFILE, 2, MOX_NO_FILE)           \
    EXPORT(MOXCREATFILE, 3, MOX_NO_FILE)          \
    EXPORT(MOXCLOSEFILE, 1, kStatus)              \
    EXPORT(MOXLSEEKFILE, 3, -1)                   \
    EXPORT(MOXREADFILE, 3, -1)                    \
    EXPORT(MOXWRITEFILE, 3, -1)                   \
    EXPORT(MOXFILEDATETIME, 1, kZero)             \
    EXPORT(MOXSEARCHPATHEX, 8, kStatus)           \
    EXPORT(MOXOPENFILEEX, 3, MOX_NO_FILE)         \
    EXPORT(MOXCREATFILEEX, 4, MOX_NO_FILE)        \
    EXPORT(MOXCLOSEFILEEX, 2, kStatus)            \
    EXPORT(MOXLSEEKFILEEX, 4, -1)                 \
    EXPORT(MOXREADFILEEX, 4, -1)                  \
    EXPORT(MOXWRITEFILEEX, 4, -1)                 \
    EXPORT(MOXFILEDATETIMEEX, 2, kZero)           \
    EXPORT(IMOXSEARCHPATH, 8, kStatus)            \
    EXPORT(IMOXOPENFILE, 3, MOX_NO_FILE)          \
    EXPORT(IMOXCREATFILE, 4, MOX_NO_FILE)         \
    EXPORT(IMOXCLOSEFILE, 2, kStatus)             \
    EXPORT(IMOXLSEEKFILE, 4, -1)                  \
    EXPORT(IMOXREADFILE, 4, -1)                   \
    EXPORT(IMOXWRITEFILE, 4, -1)                  \
    EXPORT(IMOXFILEDATETIME, 2, kZero)            \
    EXPORT(MOXFSOPENFILE, 3, kZero)               \
    EXPORT(MOXFSCREATFILE, 4, kZero)              \
    EXPORT(MOXFSCLOSEFILE, 1, kStatus)            \
    EXPORT(MOXFSLSEEKFILE, 3, -1)                 \
    EXPORT(MOXFSREADFILE, 3, kZero)               \
    EXPORT(MOXFSWRITEFILE, 3, kZero)              \
    EXPORT(MOXFSSEARCHPATH, 8, kStatus)           \
    EXPORT(MOXFSFILEDATETIME, 2, kZero)           \
    /* globals.h */                               \
    EXPORT(MOXCREATEGLOBALEX, 5, kStatus)         \
    EXPORT(MOXCREATEGLOBAL, 5, kStatus)           \
    EXPORT(MOXGETGLOBAL, 4, kStatus)              \
    EXPORT(MOXFREEGLOBAL, 2, kStatus)             \
    EXPORT(MOXFREEALLGLOBALS, 1, kStatus)         \
    /* hooks.h */                                 \
    EXPORT(MOXREGISTERCALLBACKS, 3, kStatus)      \
    EXPORT(MOXSETSOURCEPATH, 2, kStatus)          \
    EXPORT(MOXSETBINARYPATH, 2, kStatus)          \
    EXPORT(MOXGETSOURCEPATH, 3, kStatus)          \
    EXPORT(MOXGETBINARYPATH, 3, kStatus)          \
    EXPORT(MOXGETINSTANCEINFO, 3, kStatus)        \
    EXPORT(MOXSETUSERIOCALLBACK, 2, kStatus)      \
    EXPORT(MOXSETUSERIOCALLBACKEX, 3, kStatus)    \
    EXPORT(MOXGETUSERIOCALLBACK, 2, kStatus)      \
    EXPORT(MOXGETUSERIOCALLBACKEX, 3, kStatus)    \
    EXPORT(MOXSETEMITCALLBACK, 2, kStatus)        \
    EXPORT(MOXGETEMITCALLBACK, 2, kStatus)        \
    EXPORT(MOXSETDLLFUNCS, 4, kStatus)            \
    EXPORT(MOXGETDLLFUNCS, 4, kStatus)            \
    EXPORT(MOXSETERRORTEXTCALLBACK, 2, kStatus)   \
    EXPORT(MOXGETERRORTEXTCALLBACK, 2, kStatus)   \
    EXPORT(MOXSETRESOURCEFILE, 2, kStatus)        \
    EXPORT(MOXSETRESOURCEROUTINE, 2, kStatus)     \
    EXPORT(MOXGETRESOURCEROUTINE, 1, kZero)       \
    EXPORT(MOXLOCKPARAM, V1, kStatus)             \
    EXPORT(MOXLOCKVARIABLE, V1, kStatus)          \
    /* instance.h */                              \
    EXPORT(MOXVERSION, 0, kZero)                  \
    EXPORT(MOXINITIATEEX, 3, kStatus)             \
    EXPORT(MOXINITIATE, 2, kStatus)               \
    EXPORT(MOXTERMINATE, 1, kStatus)              \
    EXPORT(MOXRESET, 1, kStatus)                  \
    EXPORT(MOXGETCURRENTINSTANCE, 1, kStatus)     \
    EXPORT(MOXGETOWNERWND, 1, kZero)              \
    EXPORT(MOXGETINSTANCEFLAGS, 1, kZero)         \
    EXPORT(MOXSETINSTANCEFLAGS, 2, kStatus)       \
    EXPORT(MOXGETCLIENTINSTANCEDATA, 2, kStatus)  \
    EXPORT(MOXSETCLIENTINSTANCEDATA, 2, kStatus)  \
    EXPORT(MOXGETINSTANCEHEAP, 1, kZero)          \
    /* memory.h */                                \
    EXPORT(MOXCREATEHEAP, 1, kZero)               \
    EXPORT(MOXCREATEHEAPEX, 3, kZero)             \
    EXPORT(MOXDESTROYHEAP, 1, kStatus)            \
    EXPORT(MOXALLOCMEM, 2, kZero)                 \
    EXPORT(MOXREALLOCMEM, 2, kZero)               \
    EXPORT(MOXFREEMEM, 1, kStatus)                \
    EXPORT(MOXMEMSIZE, 1, kZero)                  \
    EXPORT(MOXQUERYHEAP, 2, kStatus)              \
    EXPORT(MOXHEAPSIZE, 1, kZero)                 \
    /* modules.h */                               \
    EXPORT(MOXLOAD, 3, kStatus)                   \
    EXPORT(MOXRUN, 3, kStatus)                    \
    EXPORT(MOXRUNOBJECT, 4, kStatus)              \
    EXPORT(MOXUNLOAD, 2, kStatus)                 \
    EXPORT(MOXUNLOADBYNAME, 2, kStatus)           \
    EXPORT(MOXFINDMODULE, 3, kStatus)             \
    EXPORT(MOXGETMODULENAME, 3, kStatus)          \
    EXPORT(MOXBEGINENUMMODULE, 2, kStatus)        \
    EXPORT(MOXGETNEXTMODULE, 3, kStatus)          \
    EXPORT(MOXENDENUMMODULE, 1, kStatus)          \
    EXPORT(MOXFINDPROC, 4, kStatus)               \
    EXPORT(MOXGETPROCNAME, 4, kStatus)            \
    EXPORT(MOXGETPROCLINE, 4, kStatus)            \
    EXPORT(MOXGETPROCINFO, 5, kStatus)            \
    EXPORT(MOXGETPARAMETERNAMES, 5, kStatus)      \
    EXPORT(MOXGETPROCPROTOTYPE, 5, -1)            \
    EXPORT(MOXBEGINENUMPROC, 3, kStatus)          \
    EXPORT(MOXGETNEXTPROC, 3, kStatus)            \
    EXPORT(MOXENDENUMPROC, 1, kStatus)            \
    /* thread.h */                                \
    EXPORT(MOXCREATETHREADEX, 3, kStatus)         \
    EXPORT(MOXCREATETHREAD, 2, kStatus)           \
    EXPORT(MOXKILLTHREAD, 1, kStatus)             \
    EXPORT(MOXGETCURRENTTHREAD, 1, kStatus)       \
    EXPORT(MOXGETTHREADCONTEXT, 2, kStatus)       \
    EXPORT(MOXGETCLIENTTHREADDATA, 2, kStatus)    \
    EXPORT(MOXSETCLIENTTHREADDATA, 2, kStatus)    \
    EXPORT(MOXGETTHREADLONG, 3, kStatus)          \
    EXPORT(MOXSETTHREADLONG, 3, kStatus)          \
    EXPORT(MOXSETHWNDPARENT, 2, kStatus)          \
    EXPORT(MOXGETHWNDPARENT, 2, kStatus)          \
    EXPORT(MOXSETCOMMANDLINE, 2, kStatus)         \
    EXPORT(MOXGETCOMMANDLINE, 3, kStatus)         \
    EXPORT(MOXCALLPROC, 4, kStatus)               \
    EXPORT(MOXCALLPROCOBJECT, 5, kStatus)         \
    EXPORT(MOXRESUMETHREAD, 2, kStatus)           \
    EXPORT(MOXTHREADHALT, 1, kStatus)             \
    EXPORT(MOXFREEOBJECTVARS, 3, kStatus)         \
    EXPORT(MOXTHREADERROR, 2, kStatus)            \
    EXPORT(MOXTHREADALLOCMEM, 2, kZero)           \
    EXPORT(MOXREDIM, 5, kStatus)                  \
    EXPORT(MOXTHREADSUSPEND, 1, kStatus)          \
    EXPORT(MOXGETSUSPEND, 2, kStatus)             \
    EXPORT(MOXCLRRESUMING, 1, kStatus)            \
    EXPORT(MOXPUSHSUSPENDDATA, 3, kStatus)        \
    EXPORT(MOXPOPSUSPENDDATA, 2, kStatus)         \
    EXPORT(MOXSETTHREADSTATECALLBACK, 4, kStatus) \
    EXPORT(MOXGETTHREADSTATECALLBACK, 3, kStatus) \
    EXPORT(MOXGETTHREADINFO, 3, kStatus)          \
    EXPORT(MOXGETERRORINFO, 3, kStatus)           \
    EXPORT(MOXSETCALLBACK, 3, kStatus)            \
    EXPORT(MOXSETCALLBACKEX, 4, kStatus)          \
    EXPORT(MOXGETCALLBACK, 3, kStatus)            \
    EXPORT(MOXGETCALLBACKEX, 4, kStatus)          \
    EXPORT(INTERPERRORDINO, 1, kNothing)          \
    EXPORT(OP_RESET, 0, kNothing)                 \
    EXPORT(OP_DUMP, 1, kNothing)                  \
    /* values.h */                                \
    EXPORT(MOXALLOCSTRINGLEN, 2, kZero)           \
    EXPORT(MOXALLOCSTRING, 1, kZero)              \
    EXPORT(MOXFREESTRING, 1, kNothing)            \
    EXPORT(MOXSTRINGLEN, 1, kZero)                \
    EXPORT(MOXGETBSTRHEAP, 0, kZero)              \
    EXPORT(MOXVARIANTINIT, 1, kStatus)            \
    EXPORT(MOXVARIANTCLEAR, 1, kStatus)           \
    EXPORT(MOXVARIANTCLEAREX, 2, kStatus)         \
    EXPORT(MOXVARIANTCOPY, 2, kStatus)            \
    EXPORT(MOXVARIANTCOPYEX, 3, kStatus)          \
    EXPORT(MOXVARIANTCHANGETYPE, 4, kStatus)      \
    EXPORT(MOXVARIANTCHANGETYPEEX, 5, kStatus)    \
    EXPORT(MOXCREATESTRINGDESCR, 3, kZero)        \
    EXPORT(MOXCREATESZDESCR, 2, kZero)            \
    EXPORT(MOXSETSTRINGDESCR, 4, kStatus)         \
    EXPORT(MOXFREEDESCR, 1, kStatus)              \
    EXPORT(ADTHELPER, 5, kZero)                   

/// The exports whose bodies are in engine/compiler.
#define KX_COMPILER_EXPORTS(EXPORT)            \
    /* compile.h */                            \
    EXPORT(MOXCOMPILE, 7, kStatus)             \
    EXPORT(MOXCOMPILEEX, 8, kStatus)           \
    EXPORT(MOXCOMPILECLASS, 9, kStatus)        \
    EXPORT(MOXCOMPILECLASSEX, 10, kStatus)     \
    EXPORT(GENFPX, 1, kNothing)                \
    /* modules.h */                            \
    EXPORT(MOXDUMPMODULE, 2, kStatus)          \
    /* registration.h */                       \
    EXPORT(MOXREGISTERDLLPROC, 6, kStatus)     \
    EXPORT(MOXREGISTERDLLPROCEX, 7, kStatus)   \
    EXPORT(MOXREGISTERDLLPROCEX2, 8, kStatus)  \
    EXPORT(MOXREGISTERCONST, 5, kStatus)       \
    EXPORT(MOXREGISTERVAR, 4, kStatus)         \
    EXPORT(MOXREGISTERVARARRAY, 6, kStatus)    \
    EXPORT(MOXSETDEFAULTVARIABLE, 2, kStatus)  \
    EXPORT(MOXREGISTERTYPEEX, 7, kFailureType) \
    EXPORT(MOXREGISTERTYPE, 4, kFailureType)   \
    EXPORT(MOXREGISTERADT, 9, kFailureType)    \
    EXPORT(MOXREGISTERAPPDIALOGBOX, 5, kStatus) 

/// The exports whose bodies are in engine/runtime.
#define KX_RUNTIME_EXPORTS(EXPORT)                \
    /* dates.h */                                 \
    EXPORT(MOXBUILDDATE, 7, 1)                    \
    EXPORT(MOXDISSECTDATE, 10, kNothing)          \
    EXPORT(MOXINITINTERNATIONAL, 0, kStatus)      \
    /* dialogs.h */                               \
    EXPORT(MOXGETDIALOGFONT, 4, kStatus)          \
    EXPORT(MOXINPUTBOX, 7, kZero)                 \
    EXPORT(MOXINPUTBOXCTX, 7, kZero)              \
    EXPORT(MOXINPUTBOXB, 8, kNothing)             \
    EXPORT(USERDLG, 4, kZero)                     \
    EXPORT(DLGMESSAGEHOOK, 3, kZero)              \
    EXPORT(MOXBITMAPWNDPROC, 5, -1)               \
    EXPORT(MOXSETDLGINDIRECTCALLBACK, 2, kStatus) \
    EXPORT(MOXGETDLGINDIRECTCALLBACK, 2, kStatus) \
    EXPORT(MOXCREATEDIALOGINDIRECT, 5, kZero)     \
    EXPORT(MOXGETDIALOGLONG, 2, kStatus)          \
    EXPORT(MOXSETDIALOGLONG, 2, kStatus)          \
    EXPORT(MOXGETDLGCONTEXT, 2, kStatus)          \
    EXPORT(MOXDLGGETCONTROLID, 4, kStatus)        \
    EXPORT(MOXSETDLGFUNCCALLBACK, 2, kStatus)     \
    EXPORT(MOXGETDLGFUNCCALLBACK, 2, kStatus)     \
    EXPORT(MOXINIDLGFUNCTHREAD, 2, kStatus)       \
    EXPORT(MOXFINDLGFUNCTHREAD, 1, kStatus)       \
    EXPORT(CALLDLGFUNCSUSPENDCB, 3, kStatus)      \
    EXPORT(CALLDLGFUNCKILLROUTINE, 2, kStatus)    \
    EXPORT(DLGRUNKILLROUTINE, 2, kStatus)         \
    EXPORT(MBOXKILLROUTINE, 2, kStatus)           \
    EXPORT(IBOXKILLROUTINE, 2, kStatus)           \
    EXPORT(SENDKEYS, 3, MOX_KEYS_NO_KEYBOARD)     \
    EXPORT(JRNLPLAYBACKHOOK, 3, kZero)            \
    EXPORT(SEARCHFORDLG, 2, 1)                    \
    /* find.h */                                  \
    EXPORT(FINDFIRST, 4, MOX_FIND_OUT_OF_MEMORY)  \
    EXPORT(FINDNEXT, 2, MOX_FIND_OUT_OF_MEMORY)   \
    /* format.h */                                \
    EXPORT(MOXFORMAT, 4, kStatus)                 

/// The exports whose bodies are in engine/automation.
#define KX_AUTOMATION_EXPORTS(EXPORT)           \
    /* automation.h */                          \
    EXPORT(KXCLEARVARIANT, 1, kNothing)         \
    EXPORT(FREEOLE2BSTR, 1, kNothing)           \
    EXPORT(MOXOLEISENABLED, 1, kZero)           \
    EXPORT(MOXOLEENABLE, 4, kFailureType)       \
    EXPORT(MOXOLECREATEOBJECT, 2, kZero)        \
    EXPORT(MOXOLEGETOBJECT2P, 3, kZero)         \
    EXPORT(MOXDISPINVOKE, 1, kNothing)          \
    /* dde.h */                                 \
    EXPORT(MOXDDE, 1, kStatus)                  \
    EXPORT(DDEINITIATE, 3, kZero)               \
    EXPORT(DDETERMINATE, 2, kNothing)           \
    EXPORT(DDEEXECUTE, 3, kZero)                \
    EXPORT(DDEPOKE, 4, kNothing)                \
    EXPORT(DDEREQUEST, 3, kZero)                \
    EXPORT(DDEAPPRETURNCODE, 1, kZero)          \
    /* invoke.h */                              \
    EXPORT(MOXINVOKE, 1, kNothing)              \
    EXPORT(INVOKEKILLROUTINE, 2, kStatus)       \
    /* native.h */                              \
    EXPORT(MOXILOADLIBRARY, 2, kZero)           \
    EXPORT(MOXIGETPROCADDR, 3, kZero)           \
    EXPORT(MOXIFREELIBRARY, 2, kNothing)        \
    EXPORT(MOXIREGISTERCALLBACK, 1, kStatus)    \
    EXPORT(SQLINIT, 1, kNothing)                \
    EXPORT(SQLTERMINATE, 1, kNothing)           \
    EXPORT(SQLOPEN, 4, kZero)                   \
    EXPORT(SQLCLOSE, 2, kZero)                  \
    EXPORT(SQLEXECQUERY, 3, kZero)              \
    EXPORT(SQLRETRIEVE, 8, kZero)               \
    EXPORT(SQLRETRIEVETOFILE, 5, kZero)         \
    EXPORT(SQLGETSCHEMA, 5, kZero)              \
    EXPORT(SQLREQUEST, 7, kZero)                \
    EXPORT(SQLERRORS, 2, kNothing)              \
    /* type_info.h */                           \
    EXPORT(KXCREATETYPEINFO, 3, kZero)          \
    EXPORT(MOXREGISTERTYPEINFO, 4, kStatus)     \
    EXPORT(MOXREGISTERINTERFACE, 5, kStatus)    \
    EXPORT(MOXREGISTERENUM, 4, kStatus)         \
    EXPORT(MOXREGISTERMODULE, 4, kStatus)       \
    EXPORT(MOXREGISTERSTRUCT, 5, kStatus)       \
    EXPORT(IREGTERMINATE, 1, kNothing)          \
    EXPORT(REGME, 4, kZero)                     \
    EXPORT(CHECKVERSION, 5, kZero)              \
    EXPORT(MOXCREATEOLEAPPLHANDLE, 4, kStatus)  \
    EXPORT(MOXDESTROYOLEAPPLHANDLE, 1, kStatus) \
    EXPORT(MOXCONVERTHANDLEFROMAPPLHANDLE, 2, kStatus) 

/// The exports whose bodies are in engine/host.
#define KX_HOST_EXPORTS(EXPORT)                                      \
    /* editor.h */                                                   \
    EXPORT(_KXCONNECT, 4, kStatus)                                   \
    EXPORT(_KXDISCONNECT, 1, kNothing)                               \
    EXPORT(_KXREQUESTDESCRIPTOR, 1, -1)                              \
    EXPORT(_KXDISPATCHREQUESTS, 1, kNothing)                         \
    EXPORT(_KXANSWERREQUEST, 2, kNothing)                            \
    EXPORT(_KXSETEDITORMODAL, 2, kNothing)                           \
    EXPORT(_KXSETEDITORHWND, 2, -1)                                  \
    EXPORT(_ISKXCLIENTALIVE, 1, kZero)                               \
    EXPORT(_KXGETCLIENTHWND, 1, kZero)                               \
    EXPORT(_KXGETCLIENTTITLE, 3, kNothing)                           \
    EXPORT(_KXRAISECLIENT, 1, kNothing)                              \
    EXPORT(_KXPLACECLIENTBEHIND, 1, kNothing)                        \
    EXPORT(_KXGETCLIENTFONT, 2, kZero)                               \
    EXPORT(_KXGETEDITORPLACEMENT, 2, kZero)                          \
    EXPORT(_KXGETHELPFILENAME, 3, kNothing)                          \
    EXPORT(_KXGETINIFILENAME, 3, kNothing)                           \
    EXPORT(_KXGETCURRENTDIR, 3, kNothing)                            \
    EXPORT(_KXRUN, 4, -1)                                            \
    EXPORT(_KXSTOP, 1, kZero)                                        \
    EXPORT(_KXGETCURRENTTHREAD, 2, kStatus)                          \
    EXPORT(_KXGETTHREADINFO, 3, kStatus)                             \
    EXPORT(_KXFINDMODULE, 3, kStatus)                                \
    EXPORT(_KXGETMODULENAME, 3, kStatus)                             \
    EXPORT(_KXGETBREAKPOINT, 3, kStatus)                             \
    EXPORT(_KXLISTVARIABLES, 4, kStatus)                             \
    EXPORT(_KXLISTCHILDREN, 4, kStatus)                              \
    EXPORT(_KXGETVALUES, 5, kStatus)                                 \
    /* entry_table.h */                                              \
    EXPORT(KXGETFUNCTIONPOINTERS, 2, kZero)                          \
    /* help.h */                                                     \
    EXPORT(MOXHELPCONTEXT, 1, kZero)                                 \
    /* host.h */                                                     \
    EXPORT(KXINITIATE, 6, kStatus)                                   \
    EXPORT(KXTERMINATE, 2, kStatus)                                  \
    EXPORT(KXSETCLIENTINSTANCEDATA, 2, kStatus)                      \
    EXPORT(KXGETCLIENTINSTANCEDATA, 2, kStatus)                      \
    EXPORT(_KXGETHMOX, 1, kZero)                                     \
    EXPORT(_KXDEFMESSAGEPUMP, 2, kZero)                              \
    EXPORT(KXGETERRORINFO, 2, kStatus)                               \
    EXPORT(KXRESETERRORINFO, 1, kStatus)                             \
    EXPORT(KXGETERRORTEXT, 4, kZero)                                 \
    EXPORT(KXCOMPILE, 3, kZero)                                      \
    EXPORT(KXCOMPILESTORAGE, 3, kZero)                               \
    EXPORT(KXCOMPILEBUFFER, 4, kZero)                                \
    EXPORT(KXISSCRIPT, 3, kZero)                                     \
    EXPORT(KXRUN, 5, kZero)                                          \
    EXPORT(KXRUNSTORAGE, 3, kZero)                                   \
    EXPORT(KXRUNBUFFER, 3, kZero)                                    \
    EXPORT(KXSIGNAL, 2, kStatus)                                     \
    EXPORT(KXRUNSTATE, 2, KXRS_STOPPED)                              \
    EXPORT(KXEDIT, 2, kStatus)                                       \
    EXPORT(KXGETEDITORHWND, 1, kZero)                                \
    EXPORT(KXOKAYTOTERMINATE, 2, kZero)                              \
    EXPORT(KXSHUTDOWNEDITOR, 1, kNothing)                            \
    EXPORT(KXQUERYEDITFILE, 4, kStatus)                              \
    EXPORT(KXREFRESHEDITFILE, 3, kStatus)                            \
    EXPORT(KXREGISTERCONST, 5, kStatus)                              \
    EXPORT(KXREGISTERCONSTS, 3, kStatus)                             \
    EXPORT(KXREGISTERCONSTSEX, 3, kStatus)                           \
    EXPORT(KXREGISTERPROC, 7, kStatus)                               \
    EXPORT(KXREGISTERPROCS, 3, kStatus)                              \
    EXPORT(KXREGISTERVAR, 5, kStatus)                                \
    EXPORT(KXREGISTERVARS, 3, kStatus)                               \
    EXPORT(KXCREATEDEFAULTOBJECT, 4, kStatus)                        \
    EXPORT(KXREGISTERCLASS, 6, kStatus)                              \
    EXPORT(KXREGISTERCLASSEX, 5, kStatus)                            \
    EXPORT(KXREGISTERMETHODS, 4, kStatus)                            \
    EXPORT(KXFLOATSIGNALHANDLER, 2, kNothing)                        \
    EXPORT(KXGETARRAYINFO, 3, kStatus)                               \
    EXPORT(KXGETARRAYBOUNDS, 3, kStatus)                             \
    EXPORT(KXGETARRAYELEMENT, 4, kStatus)                            \
    EXPORT(KXINPUTBOX, 6, kZero)                                     \
    EXPORT(__KXRPC, V3, -1)                                          \
    EXPORT(DEFKXMPROC, 4, kZero)                                     \
    EXPORT(_KXGETCLIENTNAME, 3, kNothing)                            \
    EXPORT(_KXGETCLIENTBINARYVERSION, 3, kNothing)                   \
    EXPORT(_KXGETFULLPATHNAME, 3, kNothing)                          \
    EXPORT(_KXERRORHASBEENREPORTED, 1, kNothing)                     \
    /* host_hooks.h */                                               \
    EXPORT(_KXEXECCALLBACK, 2, kStatus)                              \
    EXPORT(_KXERRORTEXTCALLBACK, 3, kZero)                           \
    EXPORT(_KXCOMPILEERRORCALLBACK, 6, kStatus)                      \
    EXPORT(_KXCOMPILEIMPLICITCALLBACK, 2, MOX_IMPLICIT_CALL_REFUSED) \
    EXPORT(_KXRUNSCRIPT, 3, kNothing)                                \
    EXPORT(_KXRUNSCRIPTEX, 3, kStatus)                               \
    EXPORT(_KXRUNOPENBINARYSTREAM, 3, MOX_NO_FILE)                   \
    EXPORT(_KXRUNCREATESTREAM, 4, MOX_NO_FILE)                       \
    EXPORT(_KXCOMPILEOPENSOURCESTREAM, 3, MOX_NO_FILE)               \
    EXPORT(_KXCOMPILECREATEBINARYSTREAM, 4, MOX_NO_FILE)             \
    EXPORT(_KXCLOSESTREAM, 2, kStatus)                               \
    EXPORT(_KXSEEKSTREAM, 4, -1)                                     \
    EXPORT(_KXREADSOURCESTREAM, 4, -1)                               \
    EXPORT(_KXREADBINARYSTREAM, 4, -1)                               \
    EXPORT(_KXWRITEBINARYSTREAM, 4, -1)                              \
    EXPORT(_KXSEARCHPATH, 8, kStatus)                                \
    /* native.h */                                                   \
    EXPORT(WEP, 0, 1)                                                \
    /* self_test.h */                                                \
    EXPORT(MOXEVALUATIONKITCOMPILE, 1, -1)                           \
    EXPORT(MOXEVALUATIONKITRUN, 1, kStatus)                          \
    EXPORT(ERRPROC, 5, kZero)                                        \
    EXPORT(SAYYESPROC, 1, kZero)                                     \
    /* storage.h */                                                  \
    EXPORT(KXSTORAGECREATE, 1, kStatus)                              \
    EXPORT(KXSTORAGECREATEFILE, 2, kStatus)                          \
    EXPORT(KXSTORAGEOPEN, 3, kStatus)                                \
    EXPORT(KXSTORAGECOMMIT, 1, kStatus)                              \
    EXPORT(KXSTORAGERELEASE, 1, kStatus)                             \
    EXPORT(KXSTORAGEGETCLASS, 2, kStatus)                            \
    EXPORT(KXSTORAGESETCLASS, 2, kStatus)                            \
    EXPORT(KXSTORAGEREAD, 4, kStatus)                                \
    EXPORT(KXSTORAGEWRITE, 4, kStatus)                               \
    EXPORT(KXSTORAGEREMOVE, 2, kStatus)                              \
    EXPORT(KXSTORAGELIST, 4, kStatus)                                \
    /* window.h */                                                   \
    EXPORT(KXCREATEWINDOW, 3, kZero)                                 \
    EXPORT(KXDESTROYWINDOW, 1, kZero)                                \
    EXPORT(KXMESSAGENUMBER, 1, kZero)                                \
    EXPORT(KXWATCHDESCRIPTOR, 3, kZero)                              \
    EXPORT(KXDESCRIPTOR, 0, -1)                                      \
    EXPORT(KXDISPATCH, 1, kNothing)                                  

/// Every export.
#define KX_EXPORTS(EXPORT)        \
    KX_CORE_EXPORTS(EXPORT)       \
    KX_COMPILER_EXPORTS(EXPORT)   \
    KX_RUNTIME_EXPORTS(EXPORT)    \
    KX_AUTOMATION_EXPORTS(EXPORT) \
    KX_HOST_EXPORTS(EXPORT)
// clang-format on

namespace kx::host::entries {

/// The type of an export's body: the export's own, but allowed to throw, and with a va_list for its "...".
template <class Export>
struct BodyOf;

// Matches an export with a fixed list of parameters and drops the noexcept, without which a body
// could not throw to its boundary. Since C++17 noexcept is part of a function's type, so an export
// declared without it matches neither specialization and falls to the primary template, which has
// no definition: the compiler then stops at that export's entry in the list. As an example,
// MOXENDENUMVAR, a noexcept function from HMOXVARENUM to MOXSTATUS, gets a body with the same
// parameter and result that may throw.
template <class Result, class... Parameters>
struct BodyOf<Result(Parameters...) noexcept> {
    using Type = Result(Parameters...);
};

// Matches an export that ends in C's "...". Such arguments cannot be passed on to another function
// as they are, so the body takes a va_list after the named parameters. For MOXLOCKPARAM, listed as
// V1, that is one named parameter and the va_list; for __KXRPC, listed as V3, it is three and the
// va_list. The boundary starts the va_list before the call and ends it after the body has returned
// or thrown, so a body must not keep it for later use, nor call va_end on it.
template <class Result, class... Parameters>
struct BodyOf<Result(Parameters..., ...) noexcept> {
    using Type = Result(Parameters..., va_list);
};

// Type is a function type, so this line declares a function and not a variable. The :: takes the
// type from the public header, which makes that header the one source of a body's signature: a
// definition of kx::host::entries::NAME with other parameters or another result matches no
// declaration and does not compile. The arity and the failure are accepted because each entry
// passes three arguments, but they are dropped here. A wrong arity therefore shows up where
// KX_BOUNDARY is expanded, and names such as kStatus need not be known in this header.
#define KX_EXPORT_BODY(name, arity, failure) BodyOf<decltype(::name)>::Type name;
// Expands to one declaration for each export. EXPORT(MOXENDENUMVAR, 1, kStatus) becomes a
// declaration of a body MOXENDENUMVAR that takes an HMOXVARENUM and returns a MOXSTATUS. Every
// name in the list must already be declared by one of the headers included above, or decltype has
// nothing to take a type from; a new export thus needs its public declaration as well as its
// entry. From here on a bare name inside this namespace means the body, and only the form with ::
// reaches the boundary.
KX_EXPORTS(KX_EXPORT_BODY)
#undef KX_EXPORT_BODY

}  // namespace kx::host::entries
