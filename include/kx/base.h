/* What every public header of Varnel Basic needs: the export mark, the handles and the status type.
 *
 * Rules that hold for the whole API:
 *  - One operating-system thread uses the engine, and every callback comes on it. The engine starts no thread for its
 *    own work; once a script opens a window or a dialog, the desktop back end's toolkit may run threads of its own.
 *  - Text is bytes in Windows-1252. A path may also be UTF-8, and so may text that a script gets from outside (the
 *    command line, the console's reply); the engine spells that as the running script's literals are. The encoding of
 *    the running script's module decides how text reads, never the bytes of one text: in a UTF-8 script text that is
 *    well-formed UTF-8 is UTF-8, and any other is Windows-1252 byte by byte; in a Windows-1252 script every text is
 *    Windows-1252. A script in Windows-1252 gets text from outside converted to the code page, with one replacement for
 *    each character that the code page lacks. Text that the host passes in and out stays in the module's encoding.
 *  - Names (of procedures, variables, constants, classes, members and types) take the letters of Windows-1252, and
 *    ignore case as LCase and UCase do. A host may give a name in Windows-1252 or in UTF-8: "Größe" in UTF-8 is the
 *    same name as in the code page. The engine gives names back in Windows-1252, whichever encoding the script is in.
 *  - Text and tables that the host passes in are copied, unless a declaration says otherwise.
 *  - An object that the host passes in is lent for the call, unless a declaration says that a reference is taken over:
 *    the engine takes a reference of its own (_addRef) for what it keeps. What the engine hands back (a result, or an
 *    argument that a script has replaced) is the host's to free or release.
 *  - No call lets a C++ exception out, and no callback may throw one.
 *
 * The library exports the names that the headers declare, and nothing else. Most begin with MOX, KX, _KX or __KX; these
 * do not, and a host's own global symbols must not take them either:
 *
 *     automation.h   FREEOLE2BSTR
 *     compile.h      GENFPX
 *     dde.h          DDEAPPRETURNCODE DDEEXECUTE DDEINITIATE DDEPOKE DDEREQUEST DDETERMINATE
 *     dialogs.h      CALLDLGFUNCKILLROUTINE CALLDLGFUNCSUSPENDCB DLGMESSAGEHOOK DLGRUNKILLROUTINE IBOXKILLROUTINE
 *                    JRNLPLAYBACKHOOK MBOXKILLROUTINE SEARCHFORDLG SENDKEYS USERDLG
 *     editor.h       _ISKXCLIENTALIVE
 *     file_system.h  IMOXCLOSEFILE IMOXCREATFILE IMOXFILEDATETIME IMOXLSEEKFILE IMOXOPENFILE IMOXREADFILE
 *                    IMOXSEARCHPATH IMOXWRITEFILE
 *     find.h         FINDFIRST FINDNEXT
 *     host.h         DEFKXMPROC
 *     invoke.h       INVOKEKILLROUTINE
 *     native.h       SQLCLOSE SQLERRORS SQLEXECQUERY SQLGETSCHEMA SQLINIT SQLOPEN SQLREQUEST SQLRETRIEVE
 *                    SQLRETRIEVETOFILE SQLTERMINATE WEP
 *     self_test.h    ERRPROC SAYYESPROC
 *     thread.h       INTERPERRORDINO OP_DUMP OP_RESET
 *     type_info.h    CHECKVERSION IREGTERMINATE REGME
 *     values.h       ADTHELPER
 */
#ifndef KX_BASE_H
#define KX_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KX_API extern "C" __attribute__((visibility("default")))
#define KX_NOEXCEPT noexcept
#else
#define KX_API extern __attribute__((visibility("default")))
#define KX_NOEXCEPT
#endif

/** Marks a record that has no padding. */
#define KX_PACKED __attribute__((packed))

/** 0 for success, a positive BASIC run-time error number, or a negative engine code. */
typedef int16_t MOXSTATUS;

/** An engine instance: the registered names, the loaded modules and the script threads of one embedding. */
typedef struct _TAGHMOX* HMOX;

/** A script thread. It runs on the caller's own thread, and only inside a call that runs or resumes it. */
typedef struct _TAGHMOXTHREAD* HMOXTHREAD;

/** An execution context: what a callback is given to find its instance and thread, and to post an error. */
typedef struct _TAGMOX_HCONTEXT* MOX_HCONTEXT;

/** A loaded module: its slot in the high word and a check value in the low word. */
typedef uint32_t HMOXMODULE;

/** A type handle: the type word in the low half; a class number, record number or length in the high half. */
typedef uint32_t MOXTYPE;

/** Any routine. Cast it to its real type to call it. */
typedef void (*MOXPROC)(void);

#endif
