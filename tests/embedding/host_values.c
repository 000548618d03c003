/* Values that a host makes and hands to scripts: arrays for the procedures it calls, and the by-reference arguments
 * that its own routines replace. */
#include <kx/context.h>
#include <kx/host.h>
#include <kx/memory.h>
#include <kx/thread.h>
#include <stdio.h>
#include <string.h>

#include "tests/embedding/api_checks.h"
#include "tests/embedding/shapes/shapes.h"

#define EQUAL(actual, expected) CheckEqual(__FILE__, __LINE__, (intptr_t)(actual), (intptr_t)(expected))
#define OK(call) EQUAL(call, 0)
#define TEXT(actual, expected) CheckText(__FILE__, __LINE__, actual, expected)
#define COUNT(array) (sizeof(array) / sizeof((array)[0]))

/* ---- Arrays that the host makes ---- */

/* One function for each element type: it reads the array, grows it by one and moves two elements. */
static const char kUseArray[] =
    "Function Use%s(a() As %s) As String\n"
    "    Dim i As Integer, seen As String\n"
    "    For i = LBound(a) To UBound(a)\n"
    "        seen = seen & \" \" & a(i)\n"
    "    Next i\n"
    "    ReDim Preserve a(LBound(a) To UBound(a) + 1)\n"
    "    a(UBound(a)) = a(LBound(a))\n"
    "    a(LBound(a)) = a(LBound(a) + 1)\n"
    "    Use%s = LBound(a) & \":\" & UBound(a) & seen\n"
    "End Function\n";

typedef enum { NUMBER, TEXTS, VARIANTS } ElementKind;

typedef struct ElementCase {
    const char* name; /* as scripts spell the type */
    MOXTYPE type;
    uint16_t size;
    ElementKind kind;
    const char* seen; /* what the script finds in elements 1, 2 and 3 */
} ElementCase;

static const ElementCase kElements[] = {
    {"Integer", MOX_TYPE_INTEGER, sizeof(int16_t), NUMBER, " 1 2 3"},
    {"Long", MOX_TYPE_LONG, sizeof(int32_t), NUMBER, " 1 2 3"},
    {"Single", MOX_TYPE_SINGLE, sizeof(float), NUMBER, " 1 2 3"},
    {"Double", MOX_TYPE_DOUBLE, sizeof(double), NUMBER, " 1 2 3"},
    {"Currency", MOX_TYPE_CURRENCY, sizeof(int64_t), NUMBER, " 1 2 3"},
    {"String", MOX_TYPE_STRING, sizeof(StringDescr), TEXTS, " one two three"},
    {"Variant", MOX_TYPE_VARIANT, sizeof(MOX_TAGVARIANT), VARIANTS, " one two three"},
};

static const char* const kWords[] = {"one", "two", "three"};

/* Element `index` of a one-dimensional array from 1. */
static void* Element(MOX_TAGARRAY* array, int16_t index) {
    void* element = NULL;
    OK(MOXGETARRAYELEMENT(array, &index, 1, &element));
    return element;
}

static void Fill(HMOXTHREAD thread, const ElementCase* item, MOX_TAGARRAY* array) {
    for (int16_t index = 1; index <= 3; ++index) {
        void* element = Element(array, index);
        switch (item->kind) {
            case NUMBER: {
                int16_t integer = index;
                int32_t longInteger = index;
                float single = index;
                double real = index;
                int64_t currency = index * 10000;
                const void* value = item->type == MOX_TYPE_INTEGER    ? (const void*)&integer
                                    : item->type == MOX_TYPE_LONG     ? (const void*)&longInteger
                                    : item->type == MOX_TYPE_SINGLE   ? (const void*)&single
                                    : item->type == MOX_TYPE_CURRENCY ? (const void*)&currency
                                                                      : (const void*)&real;
                memcpy(element, value, item->size);
                break;
            }
            case TEXTS:
                OK(MOXSETSTRINGDESCR(thread, element, kWords[index - 1], (uint16_t)strlen(kWords[index - 1])));
                break;
            case VARIANTS: {
                MOX_TAGVARIANT variant;
                MOXVARIANTINIT(&variant);
                variant.type = MOX_VT_STRING;
                variant.value.string = MOXALLOCSTRING(kWords[index - 1]);
                memcpy(element, &variant, sizeof variant);
                break;
            }
        }
    }
}

/* Releases what the elements hold, then the block. */
static void Free(HMOX instance, const ElementCase* item, MOX_TAGARRAY* array) {
    ArrayInfo info;
    OK(MOXGETARRAYINFO(array, &info, sizeof info));
    for (uint16_t index = 0; index < info.elementCount; ++index) {
        void* element = (char*)info.elements + index * info.elementSize;
        if (item->kind == TEXTS) OK(MOXFREEDESCR(element));
        if (item->kind == VARIANTS) {
            MOX_TAGVARIANT variant;
            memcpy(&variant, element, sizeof variant);
            OK(MOXVARIANTCLEAREX(instance, &variant));
        }
    }
    OK(MOXFREEMEM(MOXARRAYBLOCK(array)));
    array->block = 0;
}

static void ArraysThatTheHostMakes(HMOX instance) {
    char script[8192] = "";
    for (size_t index = 0; index < COUNT(kElements); ++index) {
        const ElementCase* item = &kElements[index];
        snprintf(script + strlen(script), sizeof script - strlen(script), kUseArray, item->name, item->name,
                 item->name);
    }
    HMOXMODULE module = LoadScript(instance, script);
    HMOXTHREAD thread;
    OK(MOXCREATETHREAD(instance, &thread));

    for (size_t index = 0; index < COUNT(kElements); ++index) {
        const ElementCase* item = &kElements[index];
        char name[48];
        int16_t procedure;
        snprintf(name, sizeof name, "Use%s", item->name);
        OK(MOXFINDPROC(instance, module, name, &procedure));

        /* An empty dynamic array is a descriptor and the head of its block, which names the type of its elements. */
        MOX_TAGARRAYBLOCK* head = MOXALLOCMEM(MOXGETINSTANCEHEAP(instance), sizeof *head);
        head->elementSize = item->size;
        head->elementType = item->type;
        MOX_TAGARRAY array = {MOX_ARRAY_DYNAMIC, 0, (uint32_t)(uintptr_t)head};
        const MOX_TAGBOUNDS bounds = {1, 3};
        OK(MOXREDIM(instance, &array, &bounds, 1, 0));
        EQUAL(array.count, 3);
        Fill(thread, item, &array);

        char before[3][16];
        for (int16_t element = 1; element <= 3; ++element)
            memcpy(before[element - 1], Element(&array, element), item->size);
        StringDescr result = {0};
        void* arguments[] = {&result, &array};
        OK(MOXCALLPROC(thread, module, procedure, arguments));
        char expected[64];
        snprintf(expected, sizeof expected, "1:4%s", item->seen);
        TEXT(MOXDESCRTEXT(&result), expected);
        OK(MOXFREEDESCR(&result));

        /* The script grew the host's array and moved its elements: 2 2 3 1. */
        MOX_TAGBOUNDS after = {0, 0};
        OK(MOXGETARRAYBOUNDS(&array, &after, 1));
        EQUAL(after.upper, 4);
        EQUAL(array.count, 4);
        if (item->kind == NUMBER) {
            EQUAL(memcmp(Element(&array, 1), before[1], item->size), 0);
            EQUAL(memcmp(Element(&array, 4), before[0], item->size), 0);
        } else {
            const char* texts[4];
            for (int16_t element = 1; element <= 4; ++element) {
                void* value = Element(&array, element);
                texts[element - 1] = item->kind == TEXTS ? MOXDESCRTEXT(value) : ((MOX_TAGVARIANT*)value)->value.string;
            }
            TEXT(texts[0], "two");
            TEXT(texts[1], "two");
            TEXT(texts[2], "three");
            TEXT(texts[3], "one");
        }
        Free(instance, item, &array);
    }
}

/* An array whose elements are not the parameter's type, or whose descriptor counts other elements than its block
 * holds, is refused before the script runs: the script would store Doubles 8 bytes apart in elements 2 bytes apart, or
 * release elements beyond the block. The array is left as it was, and the thread can call again. */
static void ArraysThatDoNotFitTheParameter(HMOX instance) {
    HMOXMODULE module = LoadScript(instance,
                                   "Function Fill(a() As Double) As Integer\n"
                                   "    Dim i As Integer\n"
                                   "    For i = LBound(a) To UBound(a)\n"
                                   "        a(i) = 1.5\n"
                                   "    Next i\n"
                                   "    Fill = UBound(a)\n"
                                   "End Function\n");
    HMOXTHREAD thread;
    int16_t fill;
    OK(MOXCREATETHREAD(instance, &thread));
    OK(MOXFINDPROC(instance, module, "Fill", &fill));

    static const struct {
        MOXTYPE type;
        uint16_t size;
        int16_t extraCount; /* added to the descriptor's count after MOXREDIM */
        MOXSTATUS expected;
    } kCases[] = {
        {MOX_TYPE_DOUBLE, sizeof(double), 0, 0},           {MOX_TYPE_INTEGER, sizeof(int16_t), 0, 13},
        {MOX_TYPE_LONG, sizeof(int32_t), 0, 13},           {MOX_TYPE_CURRENCY, sizeof(int64_t), 0, 13},
        {MOX_TYPE_VARIANT, sizeof(MOX_TAGVARIANT), 0, 13}, {MOX_TYPE_DOUBLE, sizeof(double), 1, 13},
        {MOX_TYPE_DOUBLE, sizeof(double), -1, 13},         {MOX_TYPE_DOUBLE, sizeof(double), 0, 0},
    };
    for (size_t index = 0; index < COUNT(kCases); ++index) {
        MOX_TAGARRAYBLOCK* head = MOXALLOCMEM(MOXGETINSTANCEHEAP(instance), sizeof *head);
        head->elementSize = kCases[index].size;
        head->elementType = kCases[index].type;
        MOX_TAGARRAY array = {MOX_ARRAY_DYNAMIC, 0, (uint32_t)(uintptr_t)head};
        const MOX_TAGBOUNDS bounds = {1, 4};
        OK(MOXREDIM(instance, &array, &bounds, 1, 0));
        array.count = (uint16_t)(array.count + kCases[index].extraCount);
        int16_t result = -1;
        void* arguments[] = {&result, &array};
        EQUAL(MOXCALLPROC(thread, module, fill, arguments) * 100 + (int)index,
              kCases[index].expected * 100 + (int)index);
        if (kCases[index].expected == 0) {
            EQUAL(result, 4);
        } else {
            /* Untouched: the elements are still zero. */
            static const char kZeros[4 * sizeof(MOX_TAGVARIANT)];
            EQUAL(memcmp(MOXARRAYELEMENTS(MOXARRAYBLOCK(&array)), kZeros, 4u * kCases[index].size), 0);
        }
        if (kCases[index].type == MOX_TYPE_VARIANT) {
            MOX_TAGVARIANT* elements = MOXARRAYELEMENTS(MOXARRAYBLOCK(&array));
            for (int element = 0; element < 4; ++element) OK(MOXVARIANTCLEAREX(instance, &elements[element]));
        }
        OK(MOXFREEMEM(MOXARRAYBLOCK(&array)));
    }
    OK(MOXKILLTHREAD(thread));
}

/* The size that an element of each type takes, 0 for a type that no element has, and 1 for any size. */
static uint16_t SizeOfElement(MOXTYPE type) {
    const uint16_t code = type & 0xFFFF, number = MOX_TYPE_NUMBER(type);
    switch (code) {
        case MOX_TYPE_INTEGER: return 2;
        case MOX_TYPE_LONG:
        case MOX_TYPE_SINGLE:
        case MOX_TYPE_ADT: return 4;
        case MOX_TYPE_DOUBLE:
        case MOX_TYPE_CURRENCY:
        case MOX_TYPE_DATE:
        case MOX_TYPE_STRING: return 8;
        case MOX_TYPE_VARIANT: return 16;
        case MOX_TYPE_FIXED_STRING: return number;
        case MOX_TYPE_NEW_OBJECT:
        case MOX_TYPE_GENERIC_OBJECT:
        case MOX_TYPE_CLASS_OBJECT: return 6;
        case MOX_TYPE_RECORD:
        case MOX_TYPE_USER_DIALOG:
        case MOX_TYPE_APP_DIALOG: return 1;
        default: return 0;
    }
}

/* Every type word with every small size: a head that does not give its elements their type's size is refused, and
 * the array is left as it was. A record's size is its type's, which the head alone does not tell. */
static void ArrayHeadsThatDoNotFit(HMOX instance) {
    MOX_TAGARRAYBLOCK* head = MOXALLOCMEM(MOXGETINSTANCEHEAP(instance), sizeof *head);
    const MOX_TAGBOUNDS bounds = {0, 1};
    int accepted = 0;
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
        for (uint16_t size = 0; size <= 18; ++size) {
            const MOXTYPE type = MOX_MAKE_TYPE(word, word == MOX_TYPE_FIXED_STRING ? 5 : 0);
            const int fits = size != 0 && (size == SizeOfElement(type) || SizeOfElement(type) == 1);
            memset(head, 0, sizeof *head);
            head->elementSize = size;
            head->elementType = type;
            MOX_TAGARRAY array = {MOX_ARRAY_DYNAMIC, 0, (uint32_t)(uintptr_t)head};
            const MOXSTATUS status = MOXREDIM(instance, &array, &bounds, 1, 0);
            if (status != (fits ? 0 : 5)) EQUAL(status * 0x1000000 + word * 0x100 + size, fits ? 0 : 5);
            if (status == 0) {
                ++accepted;
                EQUAL(array.count, 2);
                EQUAL(MOXARRAYBLOCK(&array)->elementSize, size);
                OK(MOXFREEMEM(MOXARRAYBLOCK(&array)));
                head = MOXALLOCMEM(MOXGETINSTANCEHEAP(instance), sizeof *head);
            } else {
                EQUAL(array.block, (uint32_t)(uintptr_t)head);
                EQUAL(array.count, 0);
            }
        }
    }
    EQUAL(accepted, 13 + 3 * 18);
    OK(MOXFREEMEM(head));
}

/* ---- By-reference arguments that a host's routine replaces ---- */

enum { kRounds = 200, kAddresses = 16 };

/* The distinct addresses of the texts that the routine was given, up to kAddresses of them. */
static uintptr_t addresses[kAddresses];
static int addressCount;
static int forgets; /* Makes the routine overwrite the old values without freeing them, as a host must not. */

static void Remember(uintptr_t address) {
    for (int index = 0; index < addressCount; ++index) {
        if (addresses[index] == address) return;
    }
    if (addressCount < kAddresses) addresses[addressCount++] = address;
}

/* Rename text, value, count, shape, held: replaces all five. The variable's reference to its object is the routine's
 * to release, and the new object comes with one for the variable; so it is for the object in a Variant, which also
 * needs its class's number, or the engine cannot release it. */
static void Rename(MOX_HCONTEXT context, StringDescr* text, MOX_TAGVARIANT* value, int16_t* count, void** shape,
                   MOX_TAGVARIANT* held) {
    HMOXTHREAD thread = NULL;
    HMOX instance = NULL;
    MOXCONTEXT(context, MOX_CONTEXT_THREAD, &thread);
    MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance);
    Remember(text->text);
    Remember((uintptr_t)value->value.string);
    if (forgets) {
        *text = MOXCREATESZDESCR(thread, "new text");
    } else {
        MOXSETSTRINGDESCR(thread, text, "new text", 8);
        MOXVARIANTCLEAR(value);
    }
    value->type = MOX_VT_STRING;
    value->value.string = MOXALLOCSTRING("new variant");
    *count += 1;
    ShapesRelease(*shape, instance);
    *shape = ShapesCreate(*count);
    MOXVARIANTCLEAR(held);
    held->type = MOX_VT_OBJECT;
    held->classWord = MOX_TYPE_NUMBER(MOXGETCLASS(instance, "Shape"));
    held->value.object = ShapesCreate(*count * 2);
}

static const char kRenames[] =
    "Function Renames(times As Integer) As String\n"
    "    Dim text As String, value As Variant, count As Integer, i As Integer, shape As Shape, held As Variant\n"
    "    Dim last As Shape\n"
    "    Set shape = New Shape\n"
    "    Set held = New Shape\n"
    "    For i = 1 To times\n"
    "        text = String$(100, \"t\")\n"
    "        value = String$(100, \"v\")\n"
    "        Rename text, value, count, shape, held\n"
    "    Next i\n"
    "    Set last = held\n"
    "    Renames = text & \", \" & value & \", \" & count & \", \" & shape.Size & \" \" & last.Size & \" \" & Alive()\n"
    "End Function\n";

/* What the script's old values held is freed once the routine replaces them: the engine then hands the same memory
 * out again, and the texts that the routine is given keep to a few addresses. Forgetting to free them is seen too. */
static void ReplacingArgumentsInRoutines(HMOX instance) {
    OK(ShapesRegister(instance, 0));
    const MOXTYPE types[] = {MOX_TYPE_NO_VALUE, MOX_TYPE_CONTEXT, MOX_TYPE_STRING,
                             MOX_TYPE_VARIANT,  MOX_TYPE_INTEGER, MOXGETCLASS(instance, "Shape"),
                             MOX_TYPE_VARIANT};
    OK(MOXREGISTERDLLPROCEX(instance, MOX_PROC_ADDRESS, "Rename", 6, types, MOX_PROC_ROUTINE(Rename), 0));
    HMOXMODULE module = LoadScript(instance, kRenames);
    HMOXTHREAD thread;
    int16_t renames;
    OK(MOXCREATETHREAD(instance, &thread));
    OK(MOXFINDPROC(instance, module, "Renames", &renames));

    for (forgets = 0; forgets <= 1; ++forgets) {
        int16_t times = kRounds;
        StringDescr result = {0};
        void* arguments[] = {&result, &times};
        addressCount = 0;
        OK(MOXCALLPROC(thread, module, renames, arguments));
        TEXT(MOXDESCRTEXT(&result), "new text, new variant, 200, 200 400 2");
        OK(MOXFREEDESCR(&result));
        EQUAL(ShapesAlive(), 0);
        if (forgets) {
            EQUAL(addressCount, kAddresses);
        } else {
            EQUAL(addressCount <= 4, 1);
        }
    }
}

const ApiCheck kValueChecks[] = {{"ArraysThatTheHostMakes", ArraysThatTheHostMakes},
                                 {"ArraysThatDoNotFitTheParameter", ArraysThatDoNotFitTheParameter},
                                 {"ArrayHeadsThatDoNotFit", ArrayHeadsThatDoNotFit},
                                 {"ReplacingArgumentsInRoutines", ReplacingArgumentsInRoutines}};
const size_t kValueCheckCount = COUNT(kValueChecks);
