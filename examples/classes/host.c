/* A host that gives scripts a class of its own: objects made by New, counted references, a property and methods, one of
 * which gives a String argument a new text.
 *
 *     libdir=$(realpath "$(pkg-config --variable=libdir varnel-basic)")
 *     cc host.c $(pkg-config --cflags --libs varnel-basic) -Wl,-rpath,"$libdir"
 *
 * The library's folder is made absolute, since pkg-config gives it relative to a relative PKG_CONFIG_PATH: so the
 * program starts from any folder.
 */
#include <kx/host.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kScript[] =
    "Sub Main\n"
    "    Dim first As Task, same As Task, title As String\n"
    "    Set first = New Task\n"
    "    first.Title = \"Water the plants\"\n"
    "    Set same = first\n"
    "    same.Finish\n"
    "    Print first.Title & \": \" & first.Describe(\"done\", \"to do\")\n"
    "    title = \"Repot the fern\"\n"
    "    first.TradeTitle title\n"
    "    Print first.Title & \", after \" & title\n"
    "End Sub\n";

/* The engine holds a Task through its references: each variable that holds it has one. */
typedef struct Task {
    int references;
    int finished;
    char title[64];
} Task;

static int tasksAlive;

/* ---- Special members: how the engine makes, keeps and lets go of an object ---- */

/* New: the object with one reference, which is the engine's. Null would be a failure. */
static void* NewTask(MOX_HCONTEXT context) {
    (void)context;
    Task* task = calloc(1, sizeof *task);
    if (task) task->references = 1, ++tasksAlive;
    return task;
}

static void AddRef(Task* task, MOX_HCONTEXT context) {
    (void)context;
    ++task->references;
}

static void DecRef(Task* task, MOX_HCONTEXT context) {
    (void)context;
    if (--task->references == 0) free(task), --tasksAlive;
}

/* ---- Ordinary members: the object comes first, then the parameters that the script passes ---- */

/* A String result is a new descriptor in the heap of the thread that runs the script, which the engine frees. */
static StringDescr GetTitle(Task* task) {
    HMOXTHREAD thread = NULL;
    MOXGETCURRENTTHREAD(&thread);
    return MOXCREATESZDESCR(thread, task->title);
}

/* A String passed ByVal comes as its characters, which stay the engine's; an empty one as null. */
static void PutTitle(Task* task, const char* title) {
    snprintf(task->title, sizeof task->title, "%s", title ? title : "");
}

static void Finish(Task* task) {
    task->finished = 1;
}

static StringDescr Describe(Task* task, const char* ifDone, const char* ifNot) {
    HMOXTHREAD thread = NULL;
    MOXGETCURRENTTHREAD(&thread);
    return MOXCREATESZDESCR(thread, task->finished ? ifDone : ifNot);
}

/* A String passed by reference is the script's variable. MOXSETSTRINGDESCR gives it a new text and frees the old one,
 * which a descriptor written over it would lose for good. */
static void TradeTitle(Task* task, StringDescr* title) {
    char previous[sizeof task->title];
    HMOXTHREAD thread = NULL;
    MOXGETCURRENTTHREAD(&thread);
    snprintf(previous, sizeof previous, "%s", task->title);
    snprintf(task->title, sizeof task->title, "%s", MOXDESCRTEXT(title));
    MOXSETSTRINGDESCR(thread, title, previous, (uint16_t)strlen(previous));
}

#define TEXT (MOX_TYPE_STRING | MOX_TYPE_BYVAL)
#define SPECIAL(text, function)                                                                           \
    {                                                                                                     \
        .name = text, .convention = MOX_CONVENTION_SPECIAL, .invokeKind = MOX_INVOKE_METHOD,              \
        .resultType = MOX_TYPE_NO_VALUE, .routineKind = MOX_ROUTINE_ADDRESS, .routine = (MOXPROC)function \
    }
#define MEMBER(text, kind, result, function)                                                    \
    .name = text, .invokeKind = kind, .resultType = result, .routineKind = MOX_ROUTINE_ADDRESS, \
    .routine = (MOXPROC)function

static const HostParameterEntry kNewTitle[] = {{.type = TEXT | MOX_TYPE_PUT_VALUE}};
static const HostParameterEntry kTwoTexts[] = {{.type = TEXT}, {.type = TEXT}};
static const HostParameterEntry kVariable[] = {{.type = MOX_TYPE_STRING}};

static const HostMethodEntry kTaskMembers[] = {
    SPECIAL("_new", NewTask),
    SPECIAL("_addRef", AddRef),
    SPECIAL("_decRef", DecRef),
    {MEMBER("Title", MOX_INVOKE_GET, MOX_TYPE_STRING, GetTitle)},
    {MEMBER("Title", MOX_INVOKE_PUT, MOX_TYPE_NO_VALUE, PutTitle), .parameters = kNewTitle, .parameterCount = 1},
    {MEMBER("Finish", MOX_INVOKE_METHOD, MOX_TYPE_NO_VALUE, Finish)},
    {MEMBER("Describe", MOX_INVOKE_METHOD, MOX_TYPE_STRING, Describe), .parameters = kTwoTexts, .parameterCount = 2},
    {MEMBER("TradeTitle", MOX_INVOKE_METHOD, MOX_TYPE_NO_VALUE, TradeTitle), .parameters = kVariable,
     .parameterCount = 1},
};

static int16_t Console(const StringDescr* text, StringDescr* reply) {
    (void)reply;
    puts(MOXDESCRTEXT(text));
    return 0;
}

static MOXSTATUS OnStatement(HKXCLIENT client, intptr_t data, MOXSTATUS code) {
    (void)client, (void)data;
    return code;
}

int main(void) {
    HKXCLIENT client;
    if (KXINITIATE(KXCREATEWINDOW(DEFKXMPROC, "Tasks", 0), 0, OnStatement, Console, NULL, &client) != 0) return 2;

    MOXTYPE task;
    const int16_t count = (int16_t)(sizeof kTaskMembers / sizeof kTaskMembers[0]);
    if (KXREGISTERCLASS(client, "Task", count, kTaskMembers, MOX_CLASS_NEW, &task) != 0) return 2;

    const int succeeded = KXRUNBUFFER(client, kScript, strlen(kScript));
    ErrorRecord error;
    if (!succeeded && KXGETERRORINFO(client, &error) == 0) fprintf(stderr, "line %u: %s\n", error.line, error.text);
    KXTERMINATE(client, 0);
    /* Every reference that the script took has been given back. */
    printf("%d tasks are left.\n", tasksAlive);
    return succeeded && tasksAlive == 0 ? 0 : 1;
}
