/* The classes of shapes.h. An object is freed with its last reference, so the sanitiser sees a release too many. */
#include "tests/embedding/shapes/shapes.h"

#include <kx/context.h>
#include <kx/modules.h>
#include <kx/thread.h>
#include <stdlib.h>
#include <string.h>

/* Works only on a real array: on a pointer, sizeof would measure the pointer instead. The cast
   gives the int16_t that the registration calls and tables take. */
#define COUNT(array) ((int16_t)(sizeof(array) / sizeof((array)[0])))
#define BY_VALUE_LONG (MOX_TYPE_LONG | MOX_TYPE_BYVAL)

typedef struct Shape {
    int references;
    int32_t size;
    /* A counted reference that this object owns, or NULL. Part and PutLink set it, and the final
       ShapesRelease gives it up. */
    struct Shape* part;
    /* Held for the engine, which reads and sets it through _getInstanceData and _putInstanceData.
       Here it is only tested against NULL, to see whether there are variables to free. */
    void* scriptVariables;
} Shape;

/* One count for the whole process, whatever the instance. It changes only where an object is
   allocated or freed, so a reference that is never released shows up as a number above 0. */
static int32_t alive;

int32_t ShapesAlive(void) {
    return alive;
}

void* ShapesCreate(int32_t size) {
    Shape* shape = calloc(1, sizeof(Shape));
    shape->references = 1;
    shape->size = size;
    ++alive;
    return shape;
}

/* Drops one reference. NULL is accepted, which lets the call for the part and the one in PutLink
   pass an empty field without a test. The instance is used only when the last reference goes and
   script variables have to be freed. */
void ShapesRelease(void* object, HMOX instance) {
    Shape* shape = object;
    HMOXMODULE module;
    if (!shape || --shape->references > 0) return;
    if (shape->scriptVariables && MOXFINDMODULE(instance, "shape", &module) == 0) {
        /* Has to happen before free, because the call is given the object itself. */
        MOXFREEOBJECTVARS(instance, module, shape);
    }
    /* Gives up only this object's reference: a part that a script still holds lives on, otherwise
       it is freed in the same way, along with its own part. */
    ShapesRelease(shape->part, instance);
    free(shape);
    --alive;
}

/* DecRef and PutLink are handed only a call context, while ShapesRelease needs the instance. */
static HMOX InstanceOf(MOX_HCONTEXT context) {
    HMOX instance = NULL;
    MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance);
    return instance;
}

/* ---- Special members ---- */

static void* New(MOX_HCONTEXT context) {
    (void)context;
    return ShapesCreate(1);
}

static void AddRef(Shape* shape, MOX_HCONTEXT context) {
    (void)context;
    ++shape->references;
}

static void DecRef(Shape* shape, MOX_HCONTEXT context) {
    ShapesRelease(shape, InstanceOf(context));
}

static void* GetVariables(Shape* shape, MOX_HCONTEXT context) {
    (void)context;
    return shape->scriptVariables;
}

static void PutVariables(Shape* shape, void* variables, MOX_HCONTEXT context) {
    (void)context;
    shape->scriptVariables = variables;
}

/* ---- Early-bound members ---- */

static int32_t GetSize(Shape* shape) {
    return shape->size;
}

static void PutSize(Shape* shape, int32_t size) {
    shape->size = size;
}

/* The two Kind routines differ in their result, 1 for a number and 2 for text, so a script can see
   which overload was chosen. */
static int16_t KindOfNumber(Shape* shape, int32_t number) {
    (void)shape, (void)number;
    return 1;
}

static int16_t KindOfText(Shape* shape, StringDescr* text) {
    (void)shape, (void)text;
    return 2;
}

/* With size 3 and factor 4 this gives 12 when the offset is left out, and 17 when it is an Integer
   5. An omitted offset still arrives as a variant, of type MOX_VT_MISSING. */
static int32_t Scaled(Shape* shape, int32_t factor, MOX_TAGVARIANT* offset) {
    return shape->size * factor + (offset->type == MOX_VT_MISSING ? 0 : offset->value.integer);
}

/** Made on first use, with the size xy. The caller gets a reference. */
static Shape* Part(Shape* shape, int32_t x, int32_t y) {
    /* x and y count only here: Part(3, 4) makes an object of size 34, and a later Part(5, 6)
       returns that same object. The reference from ShapesCreate stays with the field, so the first
       call ends with a count of 2. */
    if (!shape->part) shape->part = ShapesCreate(10 * x + y);
    ++shape->part->references;
    return shape->part;
}

static void PutLink(Shape* shape, MOX_HCONTEXT context, Shape* part) {
    /* The new part gains its reference before the old one loses its own. If both are the same
       object with a count of 1, the other order would free it and then store a dangling pointer. */
    if (part) ++part->references;
    ShapesRelease(shape->part, InstanceOf(context));
    shape->part = part;
}

static int32_t Area(Shape* shape) {
    return shape->size * shape->size;
}

/* ---- The late-bound class ---- */

static int32_t NumberOf(const MOX_TAGVARIANT* argument) {
    MOX_TAGVARIANT number;
    MOXVARIANTINIT(&number);
    MOXVARIANTCHANGETYPE(&number, argument, 0, MOX_VT_LONG);
    return number.value.longInteger;
}

/* A caller that wants no value passes NULL for the result; the call still counts as done. */
static int16_t Answer(MOX_TAGVARIANT* result, int32_t number) {
    if (result) {
        result->type = MOX_VT_LONG;
        result->value.longInteger = number;
    }
    return MOX_INVOKE_DONE;
}

/* Serves every member access on a Bag by name at run time. The return value tells a finished call
   from an unknown name and from a known name used wrongly. */
static int16_t InvokeBag(Shape* bag, uint16_t classNumber, const char* name, int16_t count, MOX_TAGVARIANT* arguments,
                         int16_t nameCount, const char* const* names, uint16_t kinds, MOX_TAGVARIANT* result,
                         int16_t bang, MOX_HCONTEXT context) {
    (void)context;
    /* Must precede the name tests, or !c and !b would be taken for the members c and b. For
       example, !field gives 5. */
    if (bang) return Answer(result, (int32_t)strlen(name));
    /* A missing name means the default member, which is c. */
    if (!name || strcmp(name, "c") == 0) {
        if (kinds != MOX_INVOKE_PUT) return count == 0 ? Answer(result, bag->size) : MOX_INVOKE_FAILED;
        bag->size = NumberOf(&arguments[0]);
        return MOX_INVOKE_DONE;
    }
    if (strcmp(name, "b") != 0) return MOX_INVOKE_UNKNOWN_MEMBER;
    if (count != 2 || !result) return MOX_INVOKE_MEMBER_EXISTS;

    /* The last argument comes first. */
    const int xAt = nameCount > 0 && strcmp(names[0], "x") == 0 ? 0 : 1;
    result->type = MOX_VT_OBJECT;
    /* The result has the same class as the bag that was called, so b can be called on it in turn.
       The reference that Part adds passes to the result. */
    result->classWord = classNumber;
    result->value.object = Part(bag, NumberOf(&arguments[xAt]), NumberOf(&arguments[1 - xAt]));
    return MOX_INVOKE_DONE;
}

/* ---- Global procedures ---- */

static void Halt(MOX_HCONTEXT context) {
    HMOXTHREAD thread = NULL;
    MOXCONTEXT(context, MOX_CONTEXT_THREAD, &thread);
    MOXTHREADHALT(thread);
}

static int32_t Twice(int32_t number) {
    return 2 * number;
}

/* ---- Registration ---- */

#define ROUTINE(text, function, kind, result)                                                   \
    .name = text, .invokeKind = kind, .resultType = result, .routineKind = MOX_ROUTINE_ADDRESS, \
    .routine = (MOXPROC)function
/* The entries of a list must follow the order of the C function's parameters after the object,
   since the function is called through a cast pointer. */
#define TAKES(list) .parameters = list, .parameterCount = COUNT(list)
#define SPECIAL(text, function) \
    { ROUTINE(text, function, MOX_INVOKE_METHOD, MOX_TYPE_NO_VALUE), .convention = MOX_CONVENTION_SPECIAL }

static const HostParameterEntry kNumber[] = {{.type = BY_VALUE_LONG}};
/* Without MOX_TYPE_BYVAL, unlike kNumber: Grow takes its argument by reference. */
static const HostParameterEntry kNumberVariable[] = {{.type = MOX_TYPE_LONG}};
static const HostParameterEntry kText[] = {{.type = MOX_TYPE_STRING}};
static const HostParameterEntry kContext[] = {{.type = MOX_TYPE_CONTEXT}};
static const HostParameterEntry kNewSize[] = {{.type = BY_VALUE_LONG | MOX_TYPE_PUT_VALUE}};
/* The context comes first because PutLink takes it before the new part. */
static const HostParameterEntry kNewLink[] = {{.type = MOX_TYPE_CONTEXT},
                                              {.type = MOX_THIS_CLASS | MOX_TYPE_BYVAL | MOX_TYPE_PUT_VALUE}};
static const HostParameterEntry kScale[] = {{.name = "factor", .type = BY_VALUE_LONG},
                                            {.name = "offset", .type = MOX_TYPE_VARIANT}};
static const HostParameterEntry kPlace[] = {{.name = "x", .type = BY_VALUE_LONG}, {.name = "y", .type = BY_VALUE_LONG}};
static const HostLibraryEntry kShapeScript[] = {{.library = "shape"}};

static const HostMethodEntry kShapeMembers[] = {
    SPECIAL("_new", New),
    SPECIAL("_addRef", AddRef),
    SPECIAL("_decRef", DecRef),
    SPECIAL("_getInstanceData", GetVariables),
    SPECIAL("_putInstanceData", PutVariables),
    {ROUTINE("Size", GetSize, MOX_INVOKE_GET, MOX_TYPE_LONG), .flags = MOX_MEMBER_DEFAULT},
    {ROUTINE("Size", PutSize, MOX_INVOKE_PUT, MOX_TYPE_NO_VALUE), TAKES(kNewSize), .flags = MOX_MEMBER_DEFAULT},
    {ROUTINE("Kind", KindOfNumber, MOX_INVOKE_METHOD, MOX_TYPE_INTEGER), TAKES(kNumber)},
    {ROUTINE("Kind", KindOfText, MOX_INVOKE_METHOD, MOX_TYPE_INTEGER), TAKES(kText)},
    {ROUTINE("Scaled", Scaled, MOX_INVOKE_METHOD, MOX_TYPE_LONG), TAKES(kScale), .optionalCount = 1},
    {ROUTINE("Part", Part, MOX_INVOKE_METHOD, MOX_THIS_CLASS), TAKES(kPlace)},
    {ROUTINE("Link", PutLink, MOX_INVOKE_PUTREF, MOX_TYPE_NO_VALUE), TAKES(kNewLink)},
    {.name = "Grow",
     TAKES(kNumberVariable),
     .invokeKind = MOX_INVOKE_METHOD,
     .resultType = MOX_TYPE_LONG,
     .routineKind = MOX_ROUTINE_SCRIPT,
     .entry = kShapeScript},
};

static const HostMethodEntry kSquareMembers[] = {{ROUTINE("Area", Area, MOX_INVOKE_GET, MOX_TYPE_LONG)}};

/* Bags are the same struct as Shapes and share their lifetime routines; only member access
   differs. */
static const HostMethodEntry kBagMembers[] = {
    SPECIAL("_new", New),
    SPECIAL("_addRef", AddRef),
    SPECIAL("_decRef", DecRef),
    SPECIAL("_dynamicInvoke", InvokeBag),
};

/* Twice must stay last, since SHAPES_WITHOUT_TWICE drops it by shortening the count by one. */
static const HostMethodEntry kProcedures[] = {
    {ROUTINE("Alive", ShapesAlive, MOX_INVOKE_METHOD, MOX_TYPE_LONG)},
    {ROUTINE("Halt", Halt, MOX_INVOKE_METHOD, MOX_TYPE_NO_VALUE), TAKES(kContext)},
    {ROUTINE("Twice", Twice, MOX_INVOKE_METHOD, MOX_TYPE_LONG), TAKES(kNumber)},
};

/** A class's application value is the version that this host has. */
static int16_t AcceptsVersion(const char* name, intptr_t current, MOXTYPE type, int32_t stored, MOX_HCONTEXT context) {
    (void)name, (void)type, (void)context;
    /* Only an exact match passes: a stored 0x10000 against a current 0x20000 gives 0. */
    return stored == current;
}

/* A base class must already be registered, as it is looked up by name. */
static MOXSTATUS AddClass(HMOX instance, const char* name, const char* baseName, int32_t version, uint16_t flags,
                          int16_t count, const HostMethodEntry* members) {
    const MOXTYPE base = baseName ? MOXGETCLASS(instance, baseName) : 0;
    MOXSTATUS status;
    const MOXTYPE type = MOXREGISTERCLASS(instance, name, version, version, baseName != NULL, &base, count, members,
                                          NULL, AcceptsVersion, MOX_CLASS_NEW | flags, NULL, &status);
    /* A failed registration carries its status in the number part of the returned type; otherwise
       the status comes from the out parameter. */
    return MOX_TYPE_CODE(type) == MOX_TYPE_FAILURE ? (MOXSTATUS)MOX_TYPE_NUMBER(type) : status;
}

static MOXSTATUS AddBag(HMOX instance) {
    return AddClass(instance, "Bag", NULL, 1, MOX_CLASS_LATE_BOUND, COUNT(kBagMembers), kBagMembers);
}

/* Stops at the first step that fails and returns its status. Shape precedes Square, its base, in
   either order; only the place of Bag changes. */
MOXSTATUS ShapesRegister(HMOX instance, int options) {
    const int32_t version = options & SHAPES_NEW_VERSION ? 0x20000 : 0x10000;
    const int16_t squareCount = options & SHAPES_WITHOUT_AREA ? 0 : COUNT(kSquareMembers);
    const int16_t procedureCount = options & SHAPES_WITHOUT_TWICE ? COUNT(kProcedures) - 1 : COUNT(kProcedures);

    MOXSTATUS status = options & SHAPES_OTHER_ORDER ? AddBag(instance) : 0;
    if (!status) status = AddClass(instance, "Shape", NULL, version, 0, COUNT(kShapeMembers), kShapeMembers);
    if (!status) status = AddClass(instance, "Square", "Shape", 1, 0, squareCount, kSquareMembers);
    if (!status && !(options & SHAPES_OTHER_ORDER)) status = AddBag(instance);
    return status ? status : MOXREGISTERMETHOD(instance, MOX_GLOBAL_PROCEDURES, procedureCount, kProcedures, NULL);
}
