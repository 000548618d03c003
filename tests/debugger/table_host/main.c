/* A host in plain C that loads the library named on its command line and works through the table of entry points. All
 * its registration tables are constant data. It writes what goes wrong to stderr. */
#include <dlfcn.h>
#include <kx/entry_table.h>
#include <stdio.h>
#include <string.h>

#define EQUAL(actual, expected) Compare((long)(actual), (long)(expected), #actual, __LINE__)
#define OK(call) EQUAL(call, 0)
#define PRINTS(statements, expected) RunMain("Sub Main\n" statements "\nEnd Sub\n", expected, __LINE__)
#define LOOK_UP(name) ((__typeof__(&name))dlsym(library, #name))
#define BY_VALUE_LONG (MOX_TYPE_LONG | MOX_TYPE_BYVAL)

/* Of a group that is a struct beginning with its KXGROUP: its size, and an offset in it. */
#define GROUP_SIZE(Group) (sizeof(Group) - sizeof(uint32_t))
#define IN_GROUP(Group, field) KX_OFFSET(offsetof(Group, field) - sizeof(uint32_t))
#define GETTER(function)                                                                           \
    .invokeKind = MOX_INVOKE_GET, .resultType = MOX_TYPE_LONG, .routineKind = MOX_ROUTINE_ADDRESS, \
    .routine = (MOXPROC)function

enum { kRedefined = -2110 };

static void* library;
static KXENTRYTABLE kx;
static HKXCLIENT client;
static char printed[256];
static int failures;

static void Compare(long actual, long expected, const char* what, int line) {
    if (actual == expected) return;
    fprintf(stderr, "line %d: %s is %ld, not %ld\n", line, what, actual, expected);
    ++failures;
}

static MOXSTATUS LastError(void) {
    ErrorRecord error;
    OK(kx.KXGETERRORINFO(client, &error));
    return error.code;
}

static void ExpectPrinted(const char* expected, int line) {
    if (strcmp(printed, expected) != 0) {
        fprintf(stderr, "line %d: printed \"%s\" with error %d, not \"%s\"\n", line, printed, LastError(), expected);
        ++failures;
    }
    printed[0] = '\0';
}

static void RunMain(const char* text, const char* expected, int line) {
    kx.KXRUNBUFFER(client, text, (uint32_t)strlen(text));
    ExpectPrinted(expected, line);
}

static int16_t Console(const StringDescr* text, StringDescr* reply) {
    (void)reply;
    strncat(printed, MOXDESCRTEXT(text), sizeof printed - strlen(printed) - 1);
    return 0;
}

static MOXSTATUS OnStatement(HKXCLIENT self, intptr_t data, MOXSTATUS code) {
    (void)self, (void)data;
    return code;
}

/* ---- The table itself ---- */

static void FetchTable(void) {
    __typeof__(&KXGETFUNCTIONPOINTERS) fetch = LOOK_UP(KXGETFUNCTIONPOINTERS);
    memset(&kx, 1, sizeof kx);
    EQUAL(fetch(&kx, sizeof(MOXPROC) - 1), 0);
    EQUAL(fetch(&kx, sizeof kx + 1), 0);
    EQUAL(*(char*)&kx, 1);
    EQUAL(fetch(&kx, 2 * sizeof(MOXPROC) + 2), KX_PART_OF_TABLE);
    EQUAL(kx.KXCOMPILE, LOOK_UP(KXCOMPILE));
    EQUAL(memcmp(&kx.KXEDIT, "\0\0\1", 3), 0);
    EQUAL(fetch(&kx, sizeof kx), KX_WHOLE_TABLE);
    EQUAL(offsetof(KXENTRYTABLE, DEFKXMPROC) / sizeof(MOXPROC), 20);
}

/* ---- Constants and variables ---- */

typedef struct KX_PACKED Values {
    KXVALUEENTRY entries[6];
    double real;
    char text[4];
} Values;

static const Values kConstants = {{{"cInteger", MOX_TYPE_INTEGER, 0, {.integer = -3}},
                                   {"cLong", MOX_TYPE_LONG, 0, {.longInteger = 70000}},
                                   {"cSingle", MOX_TYPE_SINGLE, 0, {.single = 1.5f}},
                                   {"cDouble", MOX_TYPE_DOUBLE, 0, {.offset = offsetof(Values, real)}},
                                   {"cText", MOX_TYPE_STRING, 0, {.offset = offsetof(Values, text)}}},
                                  2.25,
                                  "abc"};
static const Values kVariables = {{{"vDouble", MOX_TYPE_DOUBLE, KX_VARIABLE_GLOBAL, {.offset = offsetof(Values, real)}},
                                   {"vText", MOX_TYPE_STRING, KX_VARIABLE_GLOBAL, {.offset = offsetof(Values, text)}},
                                   {"vOwn", MOX_TYPE_LONG, KX_VARIABLE_MODULE, {0}}},
                                  4.5,
                                  "xyz"};
static const KXVALUEENTRY kSecondFails[] = {{"taken", MOX_TYPE_INTEGER, 0, {1}},
                                            {"cLong", MOX_TYPE_INTEGER, 0, {2}},
                                            {"unreached", MOX_TYPE_INTEGER, 0, {3}},
                                            {"", 0, 0, {0}}};
static const KXVALUEENTRY kEndlessName[] = {{"aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd", MOX_TYPE_INTEGER, 0, {1}},
                                            {"", 0, 0, {0}}};

typedef struct KX_PACKED ConstantGroup {
    KXGROUP head;
    KXVALUEENTRY entry;
} ConstantGroup;

typedef struct GroupedConstants {
    KXGROUPEDTABLE head;
    ConstantGroup groups[2];
} GroupedConstants;

enum { kGroupSize = GROUP_SIZE(ConstantGroup) };

static const GroupedConstants kGroupedConstants = {{kGroupSize, 2},
                                                   {{{kGroupSize, 1}, {"gFirst", MOX_TYPE_INTEGER, 0, {11}}},
                                                    {{kGroupSize, 1}, {"gSecond", MOX_TYPE_INTEGER, 0, {22}}}}};

static const GroupedConstants kMalformedConstants[] = {
    {.head = {kGroupSize, -1}},
    {{kGroupSize - 1, 1}, {{{kGroupSize, 1}, {"tooLarge", MOX_TYPE_INTEGER, 0, {0}}}}},
    {{kGroupSize, 1}, {{{kGroupSize, -1}, {"negative", MOX_TYPE_INTEGER, 0, {0}}}}},
    {{kGroupSize, 1}, {{{kGroupSize, 2}, {"tooMany", MOX_TYPE_INTEGER, 0, {0}}}}},
    {{kGroupSize, 1}, {{{kGroupSize, 1}, {"noInteger", MOX_TYPE_LONG, 0, {0}}}}},
};

static void RegisterValues(void) {
    static const int32_t kSeven = 7, kEight = 8;
    static const KXGROUPEDTABLE kNoGroups = {0, 0};
    int16_t count = -1;
    OK(kx.KXREGISTERCONST(client, "cEmpty", MOX_TYPE_STRING, 0, ""));
    OK(kx.KXREGISTERCONSTS(client, kConstants.entries, &count));
    EQUAL(count, 5);
    EQUAL(kx.KXREGISTERCONSTS(client, kSecondFails, &count), kRedefined);
    EQUAL(count, 2);
    EQUAL(kx.KXREGISTERCONSTS(client, kEndlessName, NULL), KX_MALFORMED_TABLE);
    PRINTS("Print cInteger & cEmpty & cLong & cSingle & cDouble & cText & taken", "-3700001.52.25abc1");

    OK(kx.KXREGISTERCONSTSEX(client, &kNoGroups, &count));
    OK(kx.KXREGISTERCONSTSEX(client, &kGroupedConstants.head, &count));
    EQUAL(count, 2);
    for (size_t i = 0; i < sizeof kMalformedConstants / sizeof *kMalformedConstants; ++i)
        EQUAL(kx.KXREGISTERCONSTSEX(client, &kMalformedConstants[i].head, NULL), KX_MALFORMED_TABLE);
    PRINTS("Print gFirst & gSecond", "1122");

    OK(kx.KXREGISTERVARS(client, kVariables.entries, &count));
    EQUAL(count, 3);
    /* A walk stops at a name registered before, once its value is stored. */
    EQUAL(kx.KXREGISTERVARS(client, kVariables.entries, &count), kRedefined);
    EQUAL(count, 1);
    OK(kx.KXREGISTERVAR(client, "vLong", MOX_TYPE_LONG, KX_VARIABLE_GLOBAL, &kSeven));
    EQUAL(kx.KXREGISTERVAR(client, "vLong", MOX_TYPE_LONG, KX_VARIABLE_GLOBAL, &kEight), kRedefined);
    EQUAL(kx.KXREGISTERVAR(client, NULL, MOX_TYPE_LONG, 0, NULL), KX_BAD_ARGUMENT);
    PRINTS("Print vDouble & vText & vOwn & vLong: vOwn = 1: vText = \"new\"", "4.5xyz08");
    PRINTS("Print vText & vOwn", "new0");
}

/* ---- Procedures ---- */

typedef struct KX_PACKED Procedures {
    KXPROCENTRY entries[2];
    char misaligning;
    MOXTYPE types[3];
} Procedures;

static const Procedures kProcedures = {
    {{"Sum", 2, offsetof(Procedures, types), 0, "./r.so", 1, 0}}, 0, {MOX_TYPE_LONG, BY_VALUE_LONG, BY_VALUE_LONG}};
static const Procedures kEndlessLibrary = {
    .entries = {{"Lost", 0, offsetof(Procedures, types), 0, "thirteenchars", 1, 0}}};

static int32_t LastElement(const MOX_TAGARRAY* array) {
    ArrayInfo info;
    MOX_TAGBOUNDS bounds[2];
    void* element = NULL;
    OK(kx.KXGETARRAYINFO(array, &info, sizeof info));
    OK(kx.KXGETARRAYBOUNDS(array, bounds, 2));
    OK(kx.KXGETARRAYELEMENT(array, (int16_t[]){bounds[0].upper, bounds[1].upper}, info.dimensionCount, &element));
    return *(int32_t*)element;
}

static void Signal(void) {
    OK(kx.KXSIGNAL(client, 13));
}

static void DivideByZero(void) {
    kx.KXFLOATSIGNALHANDLER(0, MOX_FPE_ZERO_DIVIDE);
}

static void RegisterProcedures(void) {
    static const MOXTYPE kOfLong[] = {MOX_TYPE_LONG, BY_VALUE_LONG}, kSub[] = {MOX_TYPE_NO_VALUE};
    static const MOXTYPE kOfArray[] = {MOX_TYPE_LONG, MOX_TYPE_LONG | MOX_TYPE_ARRAY};
    int16_t count = -1;
    OK(kx.KXREGISTERPROCS(client, kProcedures.entries, &count));
    EQUAL(count, 1);
    EQUAL(kx.KXREGISTERPROCS(client, kEndlessLibrary.entries, NULL), KX_MALFORMED_TABLE);
    OK(kx.KXREGISTERPROC(client, 0, "Negated", 1, kOfLong, "./r.so", 2));
    PRINTS("Print Negated(Sum(40, 2)) & \"\"", "-42");

    OK(kx.KXREGISTERPROC(client, MOX_PROC_ADDRESS, "LastElement", 1, kOfArray, MOX_PROC_ROUTINE(LastElement), 0));
    OK(kx.KXREGISTERPROC(client, MOX_PROC_ADDRESS, "Signal", 0, kSub, MOX_PROC_ROUTINE(Signal), 0));
    OK(kx.KXREGISTERPROC(client, MOX_PROC_ADDRESS, "Divide", 0, kSub, MOX_PROC_ROUTINE(DivideByZero), 0));
    PRINTS("Dim a(2, 1 To 3) As Long: a(2, 3) = 5: Print LastElement(a()) & \"\"", "5");
    /* A fault that the host's own routine passes on is not the script's. */
    PRINTS("On Error Resume Next\nSignal\nPrint Err & \"\"\nErr = 0\nDivide\nPrint Err & \"\"", "130");
}

/* ---- Classes ---- */

static int32_t Size(const int32_t* object) {
    return *object;
}

static int32_t Scaled(const int32_t* object, int32_t factor) {
    return *object * factor;
}

typedef struct Members {
    HostMethodEntry entries[2];
    HostParameterEntry parameter;
    char name[8], parameterName[8];
} Members;

static const Members kMembers = {{{.name = "Size", GETTER(Size)},
                                  {.name = KX_OFFSET(offsetof(Members, name)),
                                   .parameters = KX_OFFSET(offsetof(Members, parameter)),
                                   .parameterCount = 1,
                                   GETTER(Scaled)}},
                                 {.name = KX_OFFSET(offsetof(Members, parameterName)), .type = BY_VALUE_LONG},
                                 "Scaled",
                                 "factor"};
static const HostMethodEntry kLaterMember = {.name = "Later", GETTER(Size)};

typedef struct MemberGroup {
    KXGROUP head;
    HostMethodEntry entry;
    char name[8];
} MemberGroup;

typedef struct GroupedMembers {
    KXGROUPEDTABLE head;
    MemberGroup groups[2];
} GroupedMembers;

#define MEMBER_GROUP(count, where, text) \
    { {GROUP_SIZE(MemberGroup), count}, {.name = where, GETTER(Size)}, text }
#define OWN_NAME IN_GROUP(MemberGroup, name)

static const GroupedMembers kGroupedMembers = {
    {GROUP_SIZE(MemberGroup), 2}, {MEMBER_GROUP(1, OWN_NAME, "Width"), MEMBER_GROUP(1, OWN_NAME, "Height")}};
static const GroupedMembers kMalformedMembers[] = {
    {{GROUP_SIZE(MemberGroup), 1}, {MEMBER_GROUP(2, OWN_NAME, "TooMany")}},
    {{GROUP_SIZE(MemberGroup), 1}, {MEMBER_GROUP(1, KX_OFFSET(GROUP_SIZE(MemberGroup)), "Outside")}},
    {{GROUP_SIZE(MemberGroup), 1}, {MEMBER_GROUP(1, OWN_NAME, "Endless!")}},
};

static void RegisterClasses(void) {
    static int32_t three = 3, four = 4;
    static void *const kBox = &three, *const kTile = &four;
    MOXTYPE type = 0;
    OK(kx.KXREGISTERCLASS(client, "Box", 2, kMembers.entries, 0, &type));
    OK(kx.KXREGISTERMETHODS(client, type, 1, &kLaterMember));
    OK(kx.KXCREATEDEFAULTOBJECT(client, "TheBox", type, &kBox));
    EQUAL(kx.KXCREATEDEFAULTOBJECT(client, "", type, &kBox), KX_BAD_ARGUMENT);
    PRINTS("Print TheBox.Size & TheBox.Scaled(factor := 5) & TheBox.Later", "3153");

    for (size_t i = 0; i < sizeof kMalformedMembers / sizeof *kMalformedMembers; ++i)
        EQUAL(kx.KXREGISTERCLASSEX(client, "Tile", &kMalformedMembers[i].head, 0, &type), KX_MALFORMED_TABLE);
    OK(kx.KXREGISTERCLASSEX(client, "Tile", &kGroupedMembers.head, 0, &type));
    OK(kx.KXCREATEDEFAULTOBJECT(client, "TheTile", type, &kTile));
    PRINTS("Print TheTile.Width & TheTile.Height", "44");
}

/* ---- Scripts, errors and the rest ---- */

static void UseScripts(void) {
    static const char kScript[] = "Sub Main\nPrint Command$ & cText\nEnd Sub\n";
    FILE* file = fopen("script.kxs", "w");
    fputs(kScript, file);
    fclose(file);

    int32_t reason = 0;
    EQUAL(kx.KXISSCRIPT(client, "script.kxs", &reason), 0);
    EQUAL(reason, KX_NOT_COMPOUND);
    EQUAL(kx.KXCOMPILE(client, "script.kxs", KX_COMPILE_CONVERT), 1);
    EQUAL(kx.KXISSCRIPT(client, "script.kxs", &reason), 1);
    EQUAL(kx.KXRUN(client, "script.kxs", "file ", 0, 0), 1);
    ExpectPrinted("file abc", __LINE__);

    HKXSTORAGE storage = NULL;
    OK(LOOK_UP(KXSTORAGEOPEN)("script.kxs", KX_STORAGE_READ, &storage));
    EQUAL(kx.KXCOMPILESTORAGE(client, storage, KX_COMPILE_CHECK_ONLY), 1);
    EQUAL(kx.KXRUNSTORAGE(client, storage, "storage "), 1);
    ExpectPrinted("storage abc", __LINE__);
    LOOK_UP(KXSTORAGERELEASE)(storage);

    char text[64];
    EQUAL(kx.KXCOMPILEBUFFER(client, kScript, 12, KX_COMPILE_CHECK_ONLY), 0);
    EQUAL(LastError() != 0, 1);
    OK(kx.KXRESETERRORINFO(client));
    OK(LastError());
    EQUAL(kx.KXGETERRORTEXT(client, 11, text, sizeof text), strlen("Division by zero"));
    EQUAL(kx.KXRUNSTATE(client, KXRS_STEPINTO), KXRS_STOPPED);
    EQUAL(kx.KXRUNSTATE(client, KXRS_QUERY), KXRS_STOPPED);
}

static void DoWithoutEditor(HKXWINDOW window) {
    char path[KX_PATH_SIZE];
    uint8_t modified;
    EQUAL(kx.KXEDIT(NULL, NULL), KX_BAD_ARGUMENT);
    EQUAL(kx.KXGETEDITORHWND(client), 0);
    EQUAL(kx.KXOKAYTOTERMINATE(client, 0), 1);
    EQUAL(kx.KXQUERYEDITFILE(client, path, sizeof path, &modified), KX_NO_EDITOR);
    OK(kx.KXREFRESHEDITFILE(1, 2, 3));
    kx.KXSHUTDOWNEDITOR(client);

    RpcFrame frame = {.instance = LOOK_UP(_KXGETHMOX)(client), .module = 1};
    const uint16_t message = LOOK_UP(KXMESSAGENUMBER)(KX_HOST_MESSAGE);
    EQUAL(kx.DEFKXMPROC(window, message + 1, KXM_RPCUNLOAD, (intptr_t)&frame), 0);
    EQUAL(kx.DEFKXMPROC(window, message, KXM_RPCBREAKPOINT + 1, (intptr_t)&frame), -1);
    EQUAL(kx.DEFKXMPROC(window, message, KXM_RPCLOAD, 0), -1);
    EQUAL(kx.DEFKXMPROC(window, message, KXM_RPCUNLOAD, (intptr_t)&frame), -1016);
    EQUAL(frame.result, -1016);
}

int main(int argc, char** argv) {
    library = argc == 2 ? dlopen(argv[1], RTLD_LAZY) : NULL;
    if (!library) return 2;
    FetchTable();

    intptr_t data = 0;
    const HKXWINDOW window = LOOK_UP(KXCREATEWINDOW)(kx.DEFKXMPROC, "Table host", 0);
    OK(kx.KXINITIATE(window, 0, OnStatement, Console, NULL, &client));
    OK(kx.KXSETCLIENTINSTANCEDATA(client, 42));
    OK(kx.KXGETCLIENTINSTANCEDATA(NULL, &data));
    EQUAL(data, 42);

    RegisterValues();
    RegisterProcedures();
    RegisterClasses();
    UseScripts();
    DoWithoutEditor(window);

    OK(kx.KXTERMINATE(client, 0));
    EQUAL(kx.KXINPUTBOX(NULL, NULL, NULL, NULL, NULL, 0).length, 0);
    LOOK_UP(KXDESTROYWINDOW)(window);
    return failures != 0;
}
