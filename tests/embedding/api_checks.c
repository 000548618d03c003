/* Instances, their hooks and settings, Globals and unregistration, as a host in C uses them. */
#include "tests/embedding/api_checks.h"

#include <kx/context.h>
#include <kx/file_system.h>
#include <kx/host.h>
#include <kx/thread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/embedding/shapes/shapes.h"

/* The casts let handles, pointers and status codes share one check. A fraction would be cut off,
   so floating-point values are compared first and the outcome, 0 or 1, is checked. */
#define EQUAL(actual, expected) CheckEqual(__FILE__, __LINE__, (intptr_t)(actual), (intptr_t)(expected))
#define OK(call) EQUAL(call, 0)
#define TEXT(actual, expected) CheckText(__FILE__, __LINE__, actual, expected)

/* Takes a script from text to loaded module by way of a folder of its own, so that checks cannot
   meet in one file. The files go as soon as the module is loaded, and callers run it without them.
   The two paths have room to spare: a folder of 4095 characters plus "/script.kxs" needs 4107
   bytes. */
HMOXMODULE LoadScript(HMOX instance, const char* text) {
    char folder[4096], source[4200], binary[4200];
    HMOXMODULE module = 0;
    snprintf(folder, sizeof folder, "%s/kx-script-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    EQUAL(mkdtemp(folder) != NULL, 1);
    snprintf(source, sizeof source, "%s/script.kxs", folder);
    snprintf(binary, sizeof binary, "%s/script.mxe", folder);
    FILE* file = fopen(source, "w");
    fputs(text, file);
    fclose(file);
    OK(MOXCOMPILE(instance, source, binary, NULL, NULL, NULL, NULL));
    OK(MOXLOAD(instance, binary, &module));
    unlink(source);
    unlink(binary);
    /* `rmdir` takes only an empty folder, so both files have to go first. */
    rmdir(folder);
    return module;
}

/* The result lives in one static buffer, so use it before the next call. Emptying the buffer first
   keeps an old text from passing for a new one. With the number 0, callers get the text of the
   error that has just occurred. */
static const char* ErrorText(HMOX instance, int16_t number) {
    static char text[128];
    text[0] = '\0';
    MOXGETINSTANCEERROR(instance, &number, text, sizeof text);
    return text;
}

/* Follows a second instance from start to end beside the one passed in, to show which settings
   belong to an instance and which instance is current. */
static void Instances(HMOX first) {
    HMOX second, current;
    intptr_t value = -1;
    EQUAL(MOXVERSION(), 833);
    OK(MOXINITIATEEX(&second, 77, 2));
    OK(MOXGETCURRENTINSTANCE(&current));
    EQUAL(current, second);
    EQUAL(MOXGETOWNERWND(second), 77);
    OK(MOXSETINSTANCELONG(second, 1, 5));
    /* `second` was made with 2 slots, so index 1 is valid there; `first` refuses even index 0. */
    EQUAL(MOXSETINSTANCELONG(first, 0, 5), -2497);

    OK(MOXSETINSTANCEFLAGS(second, 0x10002));
    /* The data stored is the address of `value`, and it is read back into `value` itself, which
       must then hold its own address. */
    OK(MOXSETCLIENTINSTANCEDATA(second, (intptr_t)&value));
    OK(MOXGETCLIENTINSTANCEDATA(second, &value));
    EQUAL(value, &value);
    EQUAL(MOXGETINSTANCEFLAGS(second), 0x10002);
    EQUAL(MOXGETINSTANCEFLAGS(first), 0);
    EQUAL(MOXALLOCMEM(MOXGETINSTANCEHEAP(second), 10) != NULL, 1);
    OK(MOXRESET(second));
    OK(MOXLOCKPARAM(NULL, 1));
    OK(MOXLOCKVARIABLE(NULL, 1));

    OK(MOXTERMINATE(second));
    /* Ending the current instance leaves none current; `first` does not step in. */
    OK(MOXGETCURRENTINSTANCE(&current));
    EQUAL(current, NULL);
    EQUAL(MOXTERMINATE(second), 5);
    /* `second` still holds the old handle here, so the NULL afterwards shows that a failed start
       writes its result too. */
    EQUAL(MOXINITIATEEX(&second, 0, -1), -2497);
    EQUAL(second, NULL);
}

/* The buffer of 6 bytes is small on purpose: "one;two" comes back as "one;t", five characters and
   the terminator, and the call still succeeds. The initial "x" shows that an unset path is written
   as empty text, not left alone. */
static void Paths(HMOX instance) {
    char path[6] = "x";
    InstanceInfo info = {9, 9};
    FileSystemHooks hooks;
    OK(MOXSETSOURCEPATH(instance, "one;two"));
    OK(MOXGETBINARYPATH(instance, path, sizeof path));
    TEXT(path, "");
    OK(MOXGETSOURCEPATH(instance, path, sizeof path));
    TEXT(path, "one;t");
    OK(MOXSETBINARYPATH(instance, "bin"));
    OK(MOXGETBINARYPATH(instance, path, sizeof path));
    TEXT(path, "bin");
    OK(MOXSETBINARYPATH(instance, NULL));
    OK(MOXGETBINARYPATH(instance, path, sizeof path));
    TEXT(path, "");

    /* A size of 2 covers the first field only, so `reserved` must keep the 9 it was given. */
    OK(MOXGETINSTANCEINFO(instance, &info, 2));
    EQUAL(info.hasOwnFileSystem, 0);
    EQUAL(info.reserved, 9);
    memset(&hooks, 0, sizeof hooks);
    /* Hooks that are all null still count as a file system of the instance's own. */
    OK(MOXSETFILESYSTEM(instance, &hooks, sizeof hooks));
    OK(MOXGETINSTANCEINFO(instance, &info, sizeof info));
    EQUAL(info.hasOwnFileSystem, 1);
}

static int16_t IgnoreLine(const StringDescr* text, StringDescr* reply) {
    (void)text, (void)reply;
    return 0;
}

static void IgnoreEmitted(const StringDescr* text, uint16_t flags) {
    (void)text, (void)flags;
}

/* A callback in the extended form cannot be had through the plain getter, whose type would be
   wrong for it; the getter that also reports the form returns it. Once a plain callback replaces
   it, the plain getter works again. */
static void Console(HMOX instance) {
    MOXUSERIOPROC plain = NULL;
    MOXEMITPROC emit = NULL;
    MOXPROC any = NULL;
    uint16_t form = 0;
    OK(MOXSETUSERIOCALLBACKEX(instance, (MOXPROC)IgnoreLine, MOX_USERIO_EXTENDED));
    EQUAL(MOXGETUSERIOCALLBACK(instance, &plain), -2555);
    OK(MOXGETUSERIOCALLBACKEX(instance, &any, &form));
    EQUAL(any, IgnoreLine);
    EQUAL(form, MOX_USERIO_EXTENDED);
    OK(MOXSETUSERIOCALLBACK(instance, IgnoreLine));
    OK(MOXGETUSERIOCALLBACK(instance, &plain));
    EQUAL(plain, IgnoreLine);
    OK(MOXSETEMITCALLBACK(instance, IgnoreEmitted));
    OK(MOXGETEMITCALLBACK(instance, &emit));
    EQUAL(emit, IgnoreEmitted);
}

/* A log with one digit for each call. `Hear` appends at the first zero byte, so the array must be
   cleared before use and holds up to 7 digits. */
static char heard[8];

static int16_t Hear(int16_t kind, MOX_HCONTEXT context) {
    (void)context;
    heard[strlen(heard)] = (char)('0' + kind);
    return 0;
}

/* Logs its kind raised by 5, to tell its calls from those of `Hear`, and returns 1 where `Hear`
   returns 0. */
static int16_t Silence(int16_t kind, MOX_HCONTEXT context) {
    return (int16_t)(Hear(kind + 5, context) + 1);
}

/* The fourth entry is refused, but the three before it stay registered. Creating a thread then
   calls `Hear`, which logs 2, and `Silence`, which logs 2 + 5 = 7 and returns nonzero; that ends
   the round, so the third entry adds nothing and the log reads "27". */
static void Callbacks(HMOX instance) {
    const MOXCALLBACKENTRY entries[] = {{MOX_CALLBACK_THREAD_CREATED, (MOXPROC)Hear},
                                        {MOX_CALLBACK_THREAD_CREATED, (MOXPROC)Silence},
                                        {MOX_CALLBACK_THREAD_CREATED, (MOXPROC)Hear},
                                        {8, (MOXPROC)Hear},
                                        {-1, (MOXPROC)Hear}};
    HMOXTHREAD thread;
    memset(heard, 0, sizeof heard);
    EQUAL(MOXREGISTERCALLBACKS(instance, 4, entries), -2488);
    EQUAL(MOXREGISTERCALLBACKS(instance, 1, &entries[4]), -2488);
    OK(MOXCREATETHREAD(instance, &thread));
    TEXT(heard, "27");
}

/* The first two pairs are accepted. With the third added the call fails and `bad` receives its
   index, 2. The other four are tried singly, since a call over several would show only that one of
   them is bad; they also show that the index may be left out with NULL. */
static void Conventions(HMOX instance) {
    const MOXCONVENTIONPAIR pairs[] = {{20, 5}, {27, 27}, {13, 12}, {3, 12}, {30, 0}, {-1, 0}, {3, -1}};
    int16_t bad = -1;
    OK(MOXCALLINGCONVENTIONMAP(instance, 2, pairs, &bad));
    EQUAL(MOXCALLINGCONVENTIONMAP(instance, 3, pairs, &bad), -2519);
    EQUAL(bad, 2);
    for (int index = 3; index < 7; ++index) EQUAL(MOXCALLINGCONVENTIONMAP(instance, 1, &pairs[index], NULL), -2520);
}

static int16_t HostText(HMOX instance, int16_t hostNumber, char* buffer, int16_t size) {
    (void)instance;
    if (hostNumber != 187) return 0;
    /* Careless on purpose: no terminator, and a length beyond the buffer. */
    memset(buffer, 'x', (size_t)size);
    return INT16_MAX;
}

/* Reached when `HostText` has returned 0. The number in its text shows which error was asked for. */
static int16_t LastResort(MOXSTATUS number, char* buffer, int16_t size) {
    return (int16_t)snprintf(buffer, (size_t)size, "number %d", number);
}

/* Covers the order in which the two hooks are asked for a text: the resource routine first, then
   the error text callback. */
static void ResourceRoutine(HMOX instance) {
    MOXERRORTEXTPROC installed = NULL;
    OK(MOXSETRESOURCEROUTINE(instance, HostText));
    EQUAL(MOXGETRESOURCEROUTINE(instance), HostText);
    OK(MOXSETERRORTEXTCALLBACK(instance, LastResort));
    OK(MOXGETERRORTEXTCALLBACK(instance, &installed));
    EQUAL(installed, LastResort);
    /* This error reaches `HostText` as number 187. Of the 128 bytes in `ErrorText`, 127 must be x
       and the last a terminator, which the library has to supply, as it must ignore the claimed
       length of 32767. */
    EQUAL(strspn(ErrorText(instance, -1016), "x"), 127);
    TEXT(ErrorText(instance, 13), "number 13");
    TEXT(ErrorText(instance, -20004), "number -20004");
}

/* Raised by each load and lowered by each release, so 0 means that nothing is still held. */
static int librariesLoaded;

/* The raised count doubles as the handle, so it is nonzero for "texts"; 0 reports that there is no
   such library. */
static HMOXLIBRARY LoadTexts(const char* name, MOX_HCONTEXT context) {
    (void)context;
    return strcmp(name, "texts") == 0 ? ++librariesLoaded : 0;
}

/* The table goes out under the type of a procedure, by way of an integer, as C has no direct
   conversion from a data pointer to a function pointer. Its keys are unsigned, so -2478 is stored
   as 63058, and the entry with 0 ends it. */
static MOXPROC FindTexts(HMOXLIBRARY library, const char* entry, MOX_HCONTEXT context) {
    static const MOXSTRINGENTRY table[] = {{(uint16_t)-2478, "%s fehlt in %s"}, {0, NULL}};
    (void)library, (void)context;
    return strcmp(entry, "MOXSTRINGTABLE") == 0 ? (MOXPROC)(uintptr_t)table : NULL;
}

static void FreeTexts(HMOXLIBRARY library, MOX_HCONTEXT context) {
    (void)library, (void)context;
    --librariesLoaded;
}

/* Provokes an error whose text has two parts to fill in, the member and the class. The instance
   must know the class "Bag". */
static const char* NoSuchMemberText(HMOX instance) {
    const MOXTYPE bag = MOXGETCLASS(instance, "Bag");
    EQUAL(MOXUNREGISTERMETHOD(instance, MOX_TYPE_CLASS_OBJECT, MOX_TYPE_NUMBER(bag), "Zip"), -2478);
    return ErrorText(instance, 0);
}

/* Uses an instance of its own because the last step ends it, to see that the library of texts is
   released with it. */
static void ResourceFile(HMOX unused) {
    HMOX instance;
    MOXGETPROCADDRPROC installed = NULL;
    (void)unused;
    OK(MOXINITIATE(&instance, 0));
    OK(ShapesRegister(instance, 0));
    OK(MOXSETDLLFUNCS(instance, LoadTexts, FindTexts, FreeTexts));
    OK(MOXGETDLLFUNCS(instance, NULL, &installed, NULL));
    EQUAL(installed, FindTexts);

    OK(MOXSETRESOURCEFILE(instance, "texts"));
    TEXT(NoSuchMemberText(instance), "Zip fehlt in Bag");
    /* Choosing a file that cannot be loaded succeeds all the same. It releases the library in use,
       and the built-in text comes back. */
    OK(MOXSETRESOURCEFILE(instance, "missing"));
    EQUAL(librariesLoaded, 0);
    TEXT(NoSuchMemberText(instance), "Zip is not a member of the class 'Bag'");
    OK(MOXSETRESOURCEFILE(instance, "texts"));
    OK(MOXTERMINATE(instance));
    EQUAL(librariesLoaded, 0);
}

/* Names are found whatever their case, as "SHAPE" and "shape" both lead to the same type. The
   removals go from members and functions to the type and at last to everything registered, so
   their order matters. */
static void FindingAndRemovingNames(HMOX instance) {
    MOXTYPE located = 0;
    intptr_t value = 0;
    OK(ShapesRegister(instance, 0));
    const MOXTYPE shape = MOXGETCLASSEX(instance, "SHAPE", MOX_GETCLASS_NO_RESOLVERS);
    OK(MOXLOCATETYPE(instance, "shape", &located));
    EQUAL(located, shape);
    /* Without a place for the result the answer is 1, the same as for the unknown name "Square"
       further down. */
    EQUAL(MOXLOCATETYPE(instance, "shape", NULL), 1);
    OK(MOXGETCLASSAPPL(instance, shape, &value));
    /* This value needs more than 16 bits; cut to a word it would read 0. */
    EQUAL(value, 0x10000);

    OK(MOXUNREGISTERMETHOD(instance, MOX_TYPE_CLASS_OBJECT, MOX_TYPE_NUMBER(shape), NULL));
    EQUAL(MOXUNREGISTERMETHOD(instance, MOX_TYPE_RECORD, MOX_TYPE_NUMBER(shape), "Size"), -2438);
    /* A second removal of "Twice" fails because the name has gone, while "Abs" may be removed
       again without an error. */
    OK(MOXUNREGISTERVARFUNC(instance, "Twice"));
    EQUAL(MOXUNREGISTERVARFUNC(instance, "Twice"), -1045);
    OK(MOXUNREGISTERVARFUNC(instance, "Abs"));
    OK(MOXUNREGISTERVARFUNC(instance, "Abs"));

    OK(MOXUNREGISTERTYPE(instance, "Shape"));
    OK(MOXUNREGISTERCLEAN(instance, NULL));
    EQUAL(MOXLOCATETYPE(instance, "Square", &located), 1);
    EQUAL(MOXGETCLASSAPPL(instance, shape, &value), -2438);
}

/* The address points into the Global's own storage, so it must not be used once the Global is
   freed. NULL can also mean that the lookup failed. */
static void* AddressOfGlobal(HMOX instance, const char* name) {
    VarInfo info;
    return MOXGETGLOBAL(instance, name, &info, sizeof info) == 0 ? info.value : NULL;
}

static void GlobalValues(HMOX instance) {
    /* Static, so that it is all zeros and its 32000 bytes stay off the stack. */
    static const char filler[32000];
    const int32_t first = 1, second = 2;
    VarInfo info;
    OK(MOXCREATEGLOBAL(instance, "Count", MOX_TYPE_LONG, &first, 0));
    /* The caller states the size of its structure, and a wrong one is refused before the lookup
       can count as a success. */
    EQUAL(MOXGETGLOBAL(instance, "count", &info, 146), -1046);
    OK(MOXGETGLOBAL(instance, "count", &info, sizeof info));
    EQUAL(info.type, MOX_TYPE_LONG);
    EQUAL(info.kind, MOX_VAR_GLOBAL);

    const MOXTYPE large = MOX_MAKE_TYPE(MOX_TYPE_FIXED_STRING, sizeof filler);
    OK(MOXCREATEGLOBAL(instance, "Large1", large, filler, 0));
    OK(MOXCREATEGLOBAL(instance, "Large2", large, filler, 0));
    /* Two such strings take 64000 bytes; a third does not fit. The same call succeeds at the end,
       after all Globals have been freed, so it is the space that was lacking. */
    EQUAL(MOXCREATEGLOBAL(instance, "Large3", large, filler, 0), 7);
    OK(MOXCREATEGLOBALEX(instance, "COUNT", MOX_TYPE_LONG, &second, MOX_GLOBAL_MARKED));
    /* `info` was filled before the Global was created anew. Its address now reads 2, so the same
       name and type reuse the storage. */
    EQUAL(*(int32_t*)info.value, 2);

    /* An existing name keeps its type until it is freed; further down, "Count" becomes a Single
       after `MOXFREEGLOBAL`. */
    EQUAL(MOXCREATEGLOBAL(instance, "Count", MOX_TYPE_SINGLE, &first, 0), 904);
    TEXT(ErrorText(instance, 0), "Global variable 'Count' type mismatch");
    EQUAL(MOXCREATEGLOBAL(instance, "Day", MOX_TYPE_DATE, filler, 0), -1043);
    OK(MOXCREATEGLOBAL(instance, "Handle", MOX_TYPE_ADT, &first, 0));
    EQUAL(AddressOfGlobal(instance, "Handle"), NULL);
    /* With 1 as the last argument an existing name is an error even for the same type, where 0
       replaced the value. */
    OK(MOXCREATEGLOBAL(instance, "One", MOX_TYPE_LONG, &first, 1));
    EQUAL(MOXCREATEGLOBAL(instance, "One", MOX_TYPE_LONG, &second, 1), 904);

    OK(MOXFREEGLOBAL(instance, "Count"));
    EQUAL(MOXFREEGLOBAL(instance, "Count"), -1045);
    OK(MOXCREATEGLOBAL(instance, "Count", MOX_TYPE_SINGLE, &first, 0));
    OK(MOXFREEALLGLOBALS(instance));
    EQUAL(AddressOfGlobal(instance, "One"), NULL);
    OK(MOXCREATEGLOBAL(instance, "Large3", large, filler, 0));
}

/* Shows that a Global copies a string, and that it releases an object when its value is replaced. */
static void GlobalsOwnWhatTheyHold(HMOX instance) {
    HMOXTHREAD thread;
    MOX_TAGVARIANT variant;
    OK(ShapesRegister(instance, 0));
    OK(MOXCREATETHREAD(instance, &thread));
    StringDescr text = MOXCREATESZDESCR(thread, "copied");
    OK(MOXCREATEGLOBAL(instance, "Text", MOX_TYPE_STRING, &text, 0));
    MOXFREEDESCR(&text);
    TEXT(MOXDESCRTEXT(AddressOfGlobal(instance, "Text")), "copied");

    const MOXTYPE shape = MOXGETCLASS(instance, "Shape");
    /* Both Globals hold the round's object. In the second round each gets a new one, so the first
       must be gone by then: a count of 2 would mean that a reference to it had been left over. */
    for (int round = 0; round < 2; ++round) {
        void* object = ShapesCreate(round);
        MOXVARIANTINIT(&variant);
        variant.type = MOX_VT_OBJECT;
        variant.classWord = MOX_TYPE_NUMBER(shape);
        variant.value.object = object;
        OK(MOXCREATEGLOBAL(instance, "Any", MOX_TYPE_VARIANT, &variant, 0));
        OK(MOXCREATEGLOBAL(instance, "Object", shape, &object, 0));
        EQUAL(ShapesAlive(), 1);
    }
    OK(MOXFREEGLOBAL(instance, "Any"));
    /* "Object" still holds the object after "Any" has let go of it. */
    EQUAL(ShapesAlive(), 1);
}

/* A client whose script gets a default object and a procedure's Variant, replaces the host's arguments, fills a Global
 * array and has the client ended under it; the host frees what it holds at each step, and a stale copy too. */

static HKXCLIENT sharingClient;
/* `Quit` has no result to return, so its status is kept here for the check after the call. */
static MOXSTATUS terminatedInside;

/* The caller takes over the string and has to free it. The leading space makes the script's 7 &
   Greeting() read "7 hello". */
static MOX_TAGVARIANT Greeting(void) {
    MOX_TAGVARIANT greeting;
    MOXVARIANTINIT(&greeting);
    greeting.type = MOX_VT_STRING;
    greeting.value.string = MOXALLOCSTRING(" hello");
    return greeting;
}

/* Asks for the client's end while its own script is still running. */
static void Quit(void) {
    terminatedInside = KXTERMINATE(sharingClient, 0);
}

static MOXSTATUS GoOn(HKXCLIENT client, intptr_t data, MOXSTATUS code) {
    (void)client, (void)data;
    return code;
}

/* `Rename` assigns to its parameters, which changes the host's own values, as they are passed by
   address. `After` is set behind the call of `Quit`, so it stays 0 if the script stops there. */
static const char kSharing[] =
    "Global Totals(3) As Double, After As Long\n"
    "Function Rename(v As Variant, s As String) As Variant\n"
    "    Todo.Size = 7\n"
    "    v = \"replaced\"\n"
    "    s = \"also replaced\"\n"
    "    Totals(2) = 1.5\n"
    "    Rename = Todo.Size & Greeting()\n"
    "End Function\n"
    "Sub Leave\n"
    "    Quit\n"
    "    After = 1\n"
    "End Sub\n";

static void HostAndScriptShareValues(HMOX unused) {
    HMOXTHREAD thread;
    int16_t rename, leave;
    VarInfo info;
    (void)unused;

    OK(KXINITIATE(KXCREATEWINDOW(DEFKXMPROC, "Sharing", 0), 0, GoOn, NULL, NULL, &sharingClient));
    HMOX instance = _KXGETHMOX(sharingClient);
    const MOXTYPE variantResult[] = {MOX_TYPE_VARIANT}, noResult[] = {MOX_TYPE_NO_VALUE};
    OK(ShapesRegister(instance, 0));
    OK(KXREGISTERPROC(sharingClient, MOX_PROC_ADDRESS, "Greeting", 0, variantResult, MOX_PROC_ROUTINE(Greeting), 0));
    OK(KXREGISTERPROC(sharingClient, MOX_PROC_ADDRESS, "Quit", 0, noResult, MOX_PROC_ROUTINE(Quit), 0));
    void* todo = ShapesCreate(1);
    OK(KXCREATEDEFAULTOBJECT(sharingClient, "Todo", MOXGETCLASS(instance, "Shape"), &todo));
    /* Our one reference is the Global's now, and goes with the client. */
    todo = NULL;

    HMOXMODULE module = LoadScript(instance, kSharing);
    OK(MOXFINDPROC(instance, module, "Rename", &rename));
    OK(MOXFINDPROC(instance, module, "Leave", &leave));
    OK(MOXCREATETHREAD(instance, &thread));

    MOX_TAGVARIANT result, text;
    MOXVARIANTINIT(&result);
    MOXVARIANTINIT(&text);
    text.type = MOX_VT_STRING;
    MOXSTRING ours = text.value.string = MOXALLOCSTRING("ours");
    /* A plain copy of the structure: both now point to one string, and the script's assignment to
       `v` frees it under this copy. */
    MOX_TAGVARIANT stale = text;
    StringDescr name = MOXCREATESZDESCR(thread, "mine");
    /* The place for the result comes first, then the parameters in order. Each must be
       initialised, because the call frees what it replaces. */
    void* arguments[] = {&result, &text, &name};
    OK(MOXCALLPROC(thread, module, rename, arguments));
    TEXT(result.value.string, "7 hello");
    TEXT(text.value.string, "replaced");
    TEXT(MOXDESCRTEXT(&name), "also replaced");
    /* "ours" went when the script replaced it: freeing it again, through a copy or itself, does nothing. */
    EQUAL(ours != result.value.string && ours != text.value.string, 1);
    OK(MOXVARIANTCLEAR(&stale));
    MOXFREESTRING(ours);
    /* Had a repeated free released the same memory twice, both allocations could get it and
       "second" would overwrite "first". */
    MOXSTRING first = MOXALLOCSTRING("first"), second = MOXALLOCSTRING("second");
    TEXT(first, "first");
    MOXFREESTRING(first);
    MOXFREESTRING(second);
    OK(MOXVARIANTCLEAR(&text));
    /* Again a copy whose string is freed through the original, this time to serve as the result of
       the next call. */
    stale = result;
    OK(MOXVARIANTCLEAR(&result));
    /* A call frees what its result held before, but not what a copy held that has been cleared. */
    arguments[0] = &stale;
    OK(MOXCALLPROC(thread, module, rename, arguments));
    first = MOXALLOCSTRING("first"), second = MOXALLOCSTRING("second");
    TEXT(first, "first");
    MOXFREESTRING(first);
    MOXFREESTRING(second);
    /* The second call has stored new strings in the result and in both arguments, so all three are
       freed once more. */
    OK(MOXVARIANTCLEAR(&stale));
    OK(MOXVARIANTCLEAR(&text));
    OK(MOXFREEDESCR(&name));

    OK(MOXGETGLOBAL(instance, "Totals", &info, sizeof info));
    EQUAL(info.type & 0xFFFF, MOX_TYPE_ARRAY | MOX_TYPE_DOUBLE);
    MOX_TAGARRAYBLOCK* block = MOXARRAYBLOCK(info.value);
    double total = 0;
    /* Totals(3) runs from 0 to 3, which makes four elements; the script wrote the one at index 2. */
    EQUAL(((MOX_TAGARRAY*)info.value)->count, 4);
    EQUAL(block->dimensionCount, 1);
    memcpy(&total, (double*)MOXARRAYELEMENTS(block) + 2, sizeof total);
    EQUAL(total == 1.5, 1);

    void* none[] = {NULL};
    /* A Sub has no result, so its only entry is NULL. The refused request still halts the script:
       `After` remains 0, and the client with its Globals and its object lives on until it is ended
       from outside. */
    EQUAL(MOXCALLPROC(thread, module, leave, none), MOX_HALTED);
    EQUAL(terminatedInside, -1104);
    OK(MOXGETGLOBAL(instance, "After", &info, sizeof info));
    EQUAL(*(int32_t*)info.value, 0);
    EQUAL(ShapesAlive(), 1);
    OK(KXTERMINATE(sharingClient, 0));
    EQUAL(ShapesAlive(), 0);
}

/* Takes the name from the function itself, so the two cannot drift apart. */
#define CHECK(function) \
    { #function, function }

/* A check runs only if it is listed here; the count below follows from the table. Those whose
   parameter is called `unused` make an instance of their own. */
const ApiCheck kApiChecks[] = {
    CHECK(Instances),
    CHECK(Paths),
    CHECK(Console),
    CHECK(Callbacks),
    CHECK(Conventions),
    CHECK(ResourceRoutine),
    CHECK(ResourceFile),
    CHECK(FindingAndRemovingNames),
    CHECK(GlobalValues),
    CHECK(GlobalsOwnWhatTheyHold),
    CHECK(HostAndScriptShareValues),
};
const size_t kApiCheckCount = sizeof kApiChecks / sizeof kApiChecks[0];
