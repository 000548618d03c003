/*
 * Describes a small set of types in constant tables and implements one living object that fits one
 * of the descriptions. The function and variable tables come together in kCalcTypes, where one
 * type refers to another by its CalcType index or by address. A call made from the description of
 * COUNTER finds its function by an offset into CounterTable, so descriptions, table layout and
 * functions must change together. TheCounter hands out the object as an IUnknown, Query leads from
 * there to the counter's own table, and both share one total and one reference count.
 */
#include "calc_types.h"

#include <kx/context.h>

typedef struct CounterTable {
    IUnknownTable unknown;
    BSTR (*greet)(void* self, BSTR whom);
    HRESULT (*step)(void* self, MOX_HCONTEXT context, int16_t by, int32_t* total);
    HRESULT (*clone)(void* self, void** counter);
    VARIANT (*exchange)(void* self, VARIANT* variable);
} CounterTable;

#define ID(number)                 \
    {                              \
        number, 0, 0, {            \
            1, 2, 3, 4, 5, 6, 7, 8 \
        }                          \
    }
/* The argument is a braced initializer whose commas would split it, hence the variadic form. At
   file scope the compound literal has static storage, so its address may stand in a constant
   table. */
#define POINTER_TO(...) \
    { VT_PTR, &(const TYPEDESC)__VA_ARGS__ }
#define NAMED_TYPE(index) \
    { VT_USERDEFINED, NULL, index }
#define PARAMETERS(...) (const ELEMDESC[]){__VA_ARGS__}, sizeof((const ELEMDESC[]){__VA_ARGS__}) / sizeof(ELEMDESC)
#define METHOD(id, kind) id, kind, MOX_INVOKE_METHOD, CC_CDECL
#define SLOT(name) .tableOffset = offsetof(CounterTable, name)

/* The 1 after the parameters of Add lets a script leave out `times`, as in c.Add(0.5). */
static const KXFUNCTIONENTRY kCalcFunctions[] = {
    {{"Add", "amount", "times"}, {METHOD(1, FUNC_DISPATCH), {VT_R8}, PARAMETERS({{VT_R8}}, {{VT_VARIANT}}), 1}},
    {{"Describe", "prefix", "text"},
     {METHOD(2, FUNC_DISPATCH), {VT_VOID}, PARAMETERS({{VT_BSTR}}, {POINTER_TO({VT_BSTR})})}},
};
static const KXVARIABLEENTRY kCalcVariables[] = {{"Total", {0, VAR_DISPATCH, {VT_I4}}},
                                                 {"Fixed", {9, VAR_DISPATCH, {VT_I4}, VARFLAG_FREADONLY}}};

static const KXFUNCTIONENTRY kNamedFunctions[] = {
    {{"Greet", "whom"}, {METHOD(1, FUNC_PUREVIRTUAL), {VT_BSTR}, PARAMETERS({{VT_BSTR}}), SLOT(greet)}}};

/* Scripts see the FRETVAL parameter as the result and do not write the context: c.Advance(40)
   reaches Step with by = 40. */
static const KXFUNCTIONENTRY kCounterFunctions[] = {
    {{"Advance", "context", "by", "total"},
     {METHOD(2, FUNC_VIRTUAL),
      {VT_HRESULT},
      PARAMETERS({POINTER_TO(NAMED_TYPE(CONTEXT))}, {{VT_INT}}, {POINTER_TO({VT_I4}), IDLFLAG_FRETVAL}),
      SLOT(step)}},
    {{"Clone"},
     {METHOD(3, FUNC_VIRTUAL),
      {VT_HRESULT},
      PARAMETERS({POINTER_TO(POINTER_TO(NAMED_TYPE(COUNTER))), IDLFLAG_FRETVAL}),
      SLOT(clone)}},
    {{"Exchange"}, {METHOD(4, FUNC_VIRTUAL), {VT_VARIANT}, PARAMETERS({POINTER_TO({VT_VARIANT})}), SLOT(exchange)}},
};

static const KXVARIABLEENTRY kColours[] = {
    {"Red", {1, VAR_CONST, {VT_INT}, .value = {VT_I4, .value.longInteger = -2}}},
    {"Blue", {2, VAR_CONST, {VT_I4}, .value = {VT_I4, .value.longInteger = 70000}}},
    {"Motto", {3, VAR_CONST, {VT_BSTR}, .value = {VT_BSTR, .value.string = "bright"}}},
};

static const KXFUNCTIONENTRY kMaths[] = {
    {{"Hypotenuse"}, {METHOD(1, FUNC_STATIC), {VT_R8}, PARAMETERS({{VT_R8}}, {{VT_R8}})}, {"libm.so.6", "hypot"}}};

/* Y starts at byte 2, directly after the two bytes of X, with no gap to align the double. */
static const KXVARIABLEENTRY kFields[] = {{"X", {1, VAR_PERINSTANCE, {VT_I2}}},
                                          {"Y", {2, VAR_PERINSTANCE, {VT_R8}, .offset = 2}}};

/* Each entry has a trait of its own for the importer to judge, such as the invocation kind 3 or an
   optional count of -1. A test compares the logged codes in order, so moving an entry affects it. */
static const KXFUNCTIONENTRY kFaultyFunctions[] = {
    {{"Kind"}, {1, FUNC_VIRTUAL, 3, CC_CDECL}},
    {{"Negative"}, {METHOD(2, FUNC_VIRTUAL), .optionalCount = -1}},
    {{"Colour"}, {METHOD(3, FUNC_VIRTUAL), {VT_VOID}, PARAMETERS({NAMED_TYPE(COLOURS)})}},
    {{"Deep"}, {METHOD(4, FUNC_VIRTUAL), {VT_VOID}, PARAMETERS({POINTER_TO(POINTER_TO({VT_DISPATCH}))})}},
    {{"Convention"}, {5, FUNC_VIRTUAL, MOX_INVOKE_METHOD, 3}},
    {{"Result"}, {METHOD(6, FUNC_VIRTUAL), {VT_ERROR}}},
    {{"Static"}, {METHOD(7, FUNC_STATIC)}},
    {{"_Hidden"}, {METHOD(8, FUNC_VIRTUAL)}},
};

/* The counts after each kind are written by hand and must follow the tables; Faulty takes just the
   first of the two fields. LOOP is its own base, which an import has to notice instead of
   following it forever. */
const KXTYPEENTRY kCalcTypes[] = {
    [CALC] = {"_MOXCalc", {ID(0xCA1C), TKIND_DISPATCH, 2, 2, .majorVersion = 1}, kCalcFunctions, kCalcVariables},
    [NAMED] = {"INamed", {ID(1), TKIND_INTERFACE, 1}, kNamedFunctions},
    [COUNTER] = {"_moxICounter", {ID(2), TKIND_INTERFACE, 3}, kCounterFunctions, .base = &kCalcTypes[NAMED]},
    [CONTEXT] = {"Context",
                 {{0x6EE79FA0, 0xFEEF, 0x101B, {0xA6, 0x58, 0x00, 0x20, 0xAF, 0x24, 0x7D, 0x17}}, TKIND_INTERFACE}},
    [COLOURS] = {"Colours", {ID(3), TKIND_ENUM, 0, 3}, NULL, kColours},
    [MATHS] = {"Maths", {ID(4), TKIND_MODULE, 1}, kMaths},
    [POINT] = {"Point", {ID(5), TKIND_RECORD, 0, 2, 1}, NULL, kFields},
    [PADDED] = {"Padded", {ID(6), TKIND_RECORD, 0, 2, 8}, NULL, kFields},
    [LOOP] = {"Loop", {ID(7), TKIND_INTERFACE}, .base = &kCalcTypes[LOOP]},
    [FAULTY] = {"Faulty", {ID(0xCA1C), TKIND_INTERFACE, 8, 1}, kFaultyFunctions, kFields},
    [COCLASS] = {"Both", {ID(9), TKIND_COCLASS}},
};

uint32_t counterReferences;
static int32_t count;

static uint32_t AddRef(void* self) {
    (void)self;
    return ++counterReferences;
}

static uint32_t Release(void* self) {
    (void)self;
    return --counterReferences;
}

static BSTR Greet(void* self, BSTR whom) {
    (void)self;
    /* Integer division keeps the shorter half: " tooo" has 5 characters, so 2 remain, " t". */
    return MOXALLOCSTRINGLEN(whom, MOXSTRINGLEN(whom) / 2);
}

static HRESULT Step(void* self, MOX_HCONTEXT context, int16_t by, int32_t* total) {
    (void)self;
    HMOX instance = NULL;
    /* By its sign 5 would be a success, yet the script must get error 5. The total and *total stay
       as they were. */
    if (MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance) != 0 || by == 0) return 5;
    *total = count += by;
    return S_OK;
}

static HRESULT Clone(void* self, void** counter) {
    /* The clone is the object itself with one more reference, so it goes on counting from the same
       total: 40, then 42. */
    AddRef(*counter = self);
    return S_OK;
}

static VARIANT Exchange(void* self, VARIANT* variable) {
    (void)self;
    /* What the variant held moves to the result, so it is neither cleared nor copied deeply before
       being overwritten. */
    const VARIANT old = *variable;
    *variable = (VARIANT){VT_BOOL, .value.integer = 1};
    return old;
}

static HRESULT Query(void* self, const GUID* interfaceId, void** object) {
    static const CounterTable table = {{Query, AddRef, Release}, Greet, Step, Clone, Exchange};
    /* An interface pointer points to a pointer to the table, so it is the address of this variable
       that is given out. */
    static const CounterTable* counter = &table;
    *object = KXSAMEGUID(interfaceId, &kCalcTypes[COUNTER].attributes.guid) ? &counter : NULL;
    if (!*object) return E_NOINTERFACE;
    AddRef(self);
    return S_OK;
}

void* TheCounter(void) {
    static const IUnknownTable table = {Query, AddRef, Release};
    static IUnknown unknown = {&table};
    /* Only the total starts afresh; references left from an earlier use remain visible in
       counterReferences. */
    count = 0;
    AddRef(&unknown);
    return &unknown;
}
