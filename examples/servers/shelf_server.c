/* A sample automation server for the host's own process: a shelf of books. shelf_server.py is the same on the bus.
 *
 *     Shelf  Item(index), the default member   Count   Add(title, [pages])   TakeLast(title, pages), by reference
 *            BusyFor(calls)   Rejections   LiveObjects.   It loads a file that has a title on each line.
 *     Book   Name, the default member   Pages
 */
#define _POSIX_C_SOURCE 200809L

#include <kx/automation.h>
#include <kx/classes.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

/* AddBook refuses the 101st book with STG_E_INSUFFICIENTMEMORY. */
enum { MAX_BOOKS = 100 };

static const GUID kShelfClass = {0x7B1C5E20, 0x3F4A, 0x4D6B, {0x9A, 0x10, 0x5E, 0x8C, 0x2D, 0x47, 0xF0, 0x01}};

/* Counts shelves and books together: NewObject adds one, and the last release of an object takes
   it off. A book that a script still holds counts even after its shelf is gone. */
static int32_t liveObjects;

/* ---- Names and arguments ---- */

/* A member's number is its place in its class's list, and a parameter's is its place in the member's. */
typedef struct Member {
    const char* name;
    const char* parameters[2];
} Member;

/* names[0] is the member, and the rest are parameters of it. For the shelf, "TakeLast" with
   "pages" gives 3 and 1. One unknown name fails the whole lookup. */
static HRESULT NumberNames(const Member* members, const char* const* names, uint16_t count, DISPID* ids) {
    const Member* member = members;
    while (member->name && strcasecmp(member->name, names[0]) != 0) ++member;
    if (!member->name) return DISP_E_UNKNOWNNAME;
    ids[0] = (DISPID)(member - members);
    for (uint16_t index = 1; index < count; ++index) {
        DISPID id = 0;
        while (id < 2 && !(member->parameters[id] && strcasecmp(member->parameters[id], names[index]) == 0)) ++id;
        if (id == 2) return DISP_E_UNKNOWNNAME;
        ids[index] = id;
    }
    return S_OK;
}

/* The argument for a parameter, be it named or in its place; null if there is none. */
static VARIANT* Argument(const DISPPARAMS* call, DISPID parameter) {
    /* Named arguments lead the array in the order of `names`, so both share an index. */
    for (uint16_t index = 0; index < call->nameCount; ++index) {
        if (call->names[index] == parameter) return &call->arguments[index];
    }
    /* Arguments in place lie last first. For Add("Emma", 200), parameter 0 is arguments[1] and
       parameter 1 is arguments[0]. The test for a negative number matters because
       DISPID_PROPERTYPUT is -3, which would index past the end. */
    const int inPlace = parameter >= 0 && parameter < call->argumentCount - call->nameCount;
    return inPlace ? &call->arguments[call->argumentCount - 1 - parameter] : NULL;
}

/* Stores a copy of an argument as a value of that type. */
static HRESULT Convert(const VARIANT* argument, uint16_t type, VARIANT* value) {
    MOXVARIANTINIT(value);
    if (!argument) return DISP_E_BADPARAMCOUNT;
    return MOXVARIANTCHANGETYPE(value, argument, 0, type) == 0 ? S_OK : DISP_E_TYPEMISMATCH;
}

/* `number` is written only on success, so a failed assignment leaves a book's pages or the shelf's
   `busyFor` as they were. */
static HRESULT ToLong(const VARIANT* argument, int32_t* number) {
    VARIANT value;
    const HRESULT outcome = Convert(argument, VT_I4, &value);
    if (outcome == S_OK) *number = value.value.longInteger;
    return outcome;
}

static VARIANT Long(int32_t number) {
    return (VARIANT){.type = VT_I4, .value.longInteger = number};
}

/* Copies the text, because the value's receiver frees it while the book keeps its own. */
static VARIANT Text(BSTR text) {
    return (VARIANT){.type = VT_BSTR, .value.string = MOXALLOCSTRINGLEN(text, MOXSTRINGLEN(text))};
}

/* Hands a value over as the result, or frees it if none is wanted. */
static HRESULT Return(VARIANT* result, VARIANT value) {
    if (result) {
        *result = value;
    } else {
        KXCLEARVARIANT(&value);
    }
    return S_OK;
}

/* Hands a string or a Long over to a by-reference argument that can hold it. */
static void Assign(const VARIANT* argument, VARIANT value) {
    /* The type must match exactly or be a Variant, for there is no conversion here. Any other
       argument is left unchanged, and the value is freed below. */
    if (argument && (argument->type == (VT_BYREF | VT_VARIANT) || argument->type == (VT_BYREF | value.type))) {
        const int isWhole = argument->type == (VT_BYREF | VT_VARIANT);
        /* A referenced Variant is replaced whole; a typed variable has room for the bare string
           pointer or Long only. */
        const size_t size = isWhole ? sizeof value : value.type == VT_BSTR ? sizeof(BSTR) : sizeof(int32_t);
        /* The old value is swapped out, to be freed at the end. Its type is set beforehand, since
           a typed variable supplies only the contents. memcpy is used because the address may be
           unaligned. */
        VARIANT old = {.type = value.type};
        memcpy(isWhole ? (void*)&old : (void*)&old.value, argument->value.reference, size);
        memcpy(argument->value.reference, isWhole ? (void*)&value : (void*)&value.value, size);
        value = old;
    }
    KXCLEARVARIANT(&value);
}

static HRESULT Raise(EXCEPINFO* exception, const char* description) {
    exception->source = MOXALLOCSTRING("Shelf");
    exception->description = MOXALLOCSTRING(description);
    return DISP_E_EXCEPTION;
}

/* ---- What both classes begin with ---- */

typedef struct Object {
    /* Must stay first, as `object` must in Book and Shelf: the pointer that callers hold is cast
       to each of these types. */
    IDispatch dispatch;
    uint32_t references;
} Object;

/* `size` is that of the whole Book or Shelf, and calloc leaves the fields after Object zero. The
   one reference belongs to the caller. */
static void* NewObject(size_t size, const IDispatchTable* table) {
    Object* object = calloc(1, size);
    if (!object) return NULL;
    *object = (Object){{table}, 1};
    ++liveObjects;
    return object;
}

static uint32_t AddRef(void* self) {
    return ++((Object*)self)->references;
}

static HRESULT QueryDispatch(void* self, const GUID* interfaceId, void** object) {
    *object = KXSAMEGUID(interfaceId, &IID_IUnknown) || KXSAMEGUID(interfaceId, &IID_IDispatch) ? self : NULL;
    if (!*object) return E_NOINTERFACE;
    AddRef(self);
    return S_OK;
}

/* The added reference belongs to the returned value. If no result is wanted, Return clears the
   value and so gives the reference back. */
static VARIANT Shared(void* object) {
    AddRef(object);
    return (VARIANT){.type = VT_DISPATCH, .value.object = object};
}

/* ---- Book ---- */

typedef struct Book {
    Object object;
    BSTR name;
    int32_t pages;
} Book;

/* These numbers are indexes into kBookMembers, so the two must keep the same order, with the
   default member first at 0. */
enum { BOOK_NAME = DISPID_VALUE, BOOK_PAGES };
static const Member kBookMembers[] = {{"Name"}, {"Pages"}, {NULL}};

static uint32_t ReleaseBook(void* self) {
    Book* book = self;
    if (--book->object.references != 0) return book->object.references;
    MOXFREESTRING(book->name);
    free(book);
    --liveObjects;
    return 0;
}

static HRESULT NumberBookNames(void* self, const char* const* names, uint16_t count, DISPID* ids) {
    (void)self;
    return NumberNames(kBookMembers, names, count, ids);
}

static HRESULT RenameBook(Book* book, const VARIANT* name) {
    VARIANT text;
    /* Converted before the old name is freed, so a bad value leaves the book as it was. The new
       string then belongs to the book, and is not cleared here. */
    const HRESULT outcome = Convert(name, VT_BSTR, &text);
    if (outcome != S_OK) return outcome;
    MOXFREESTRING(book->name);
    book->name = text.value.string;
    return S_OK;
}

static HRESULT InvokeBook(void* self, DISPID member, uint16_t kinds, const DISPPARAMS* call, VARIANT* result,
                          EXCEPINFO* exception) {
    (void)exception;
    Book* book = self;
    /* The new value of a property arrives under the name DISPID_PROPERTYPUT. A null `assigned`
       means that the member is read. */
    const VARIANT* assigned = kinds & MOX_INVOKE_PUT ? Argument(call, DISPID_PROPERTYPUT) : NULL;
    switch (member) {
        case BOOK_NAME: return assigned ? RenameBook(book, assigned) : Return(result, Text(book->name));
        case BOOK_PAGES: return assigned ? ToLong(assigned, &book->pages) : Return(result, Long(book->pages));
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

static const IDispatchTable kBookTable = {{QueryDispatch, AddRef, ReleaseBook}, NumberBookNames, InvokeBook};

/* ---- Shelf ---- */

typedef struct Shelf {
    Object object;
    IPersistFile loader;
    /* Links all living shelves, from the newest to the oldest. The list holds no references. */
    struct Shelf* older;
    char* path;
    Book* books[MAX_BOOKS];
    int32_t count;
    /* How many of the next calls to refuse, as set by BusyFor. */
    int32_t busyFor;
    int32_t rejections;
} Shelf;

static Shelf* newestShelf;

enum {
    /* The same order as kShelfMembers, whose indexes these are. */
    SHELF_ITEM = DISPID_VALUE,
    SHELF_COUNT,
    SHELF_ADD,
    SHELF_TAKE_LAST,
    SHELF_BUSY_FOR,
    SHELF_REJECTIONS,
    SHELF_LIVE
};
static const Member kShelfMembers[] = {{"Item", {"index"}},
                                       {"Count"},
                                       {"Add", {"title", "pages"}},
                                       {"TakeLast", {"title", "pages"}},
                                       {"BusyFor", {"calls"}},
                                       {"Rejections"},
                                       {"LiveObjects"},
                                       {NULL}};

static HRESULT QueryShelf(void* self, const GUID* interfaceId, void** object) {
    if (!KXSAMEGUID(interfaceId, &IID_IPersistFile)) return QueryDispatch(self, interfaceId, object);
    /* Both interfaces share the shelf's one count, so the reference is added to the shelf, though
       the pointer given out is that of `loader`. */
    AddRef(self);
    *object = &((Shelf*)self)->loader;
    return S_OK;
}

static uint32_t ReleaseShelf(void* self) {
    Shelf* shelf = self;
    if (--shelf->object.references != 0) return shelf->object.references;
    /* The shelf must leave the list before it is freed, or GetNewestShelf could hand out a dead
       one. Going through the links themselves treats the first shelf like the others. The loop
       relies on CreateShelf having put every shelf in the list. */
    Shelf** link = &newestShelf;
    while (*link != shelf) link = &(*link)->older;
    *link = shelf->older;
    while (shelf->count > 0) ReleaseBook(shelf->books[--shelf->count]);
    free(shelf->path);
    free(shelf);
    --liveObjects;
    return 0;
}

static HRESULT NumberShelfNames(void* self, const char* const* names, uint16_t count, DISPID* ids) {
    (void)self;
    return NumberNames(kShelfMembers, names, count, ids);
}

static HRESULT AddBook(Shelf* shelf, const VARIANT* title, const VARIANT* pages, VARIANT* result) {
    /* A full shelf and a lack of memory both give null here, and so the same error. */
    Book* book = shelf->count < MAX_BOOKS ? NewObject(sizeof(Book), &kBookTable) : NULL;
    if (!book) return STG_E_INSUFFICIENTMEMORY;
    HRESULT outcome = RenameBook(book, title);
    /* Pages that were left out stay 0. */
    if (outcome == S_OK && pages) outcome = ToLong(pages, &book->pages);
    if (outcome != S_OK) {
        /* The book is not on the shelf yet, so this drops its only reference and frees it. */
        ReleaseBook(book);
        return outcome;
    }
    shelf->books[shelf->count++] = book;
    /* The shelf keeps the reference from NewObject, and the caller gets one of its own. */
    return Return(result, Shared(book));
}

static HRESULT FindBook(Shelf* shelf, const VARIANT* argument, VARIANT* result, EXCEPINFO* exception) {
    /* The default member is also tried, without arguments, for every name that the shelf does not know. */
    if (!argument) return DISP_E_PARAMNOTOPTIONAL;
    int32_t index = 0;
    const HRESULT outcome = ToLong(argument, &index);
    if (outcome != S_OK) return outcome;
    /* Scripts count from 1: with three books, 1 to 3 give books[0] to books[2], while 0 and 4
       raise the error. */
    if (index < 1 || index > shelf->count) return Raise(exception, "There is no such book");
    return Return(result, Shared(shelf->books[index - 1]));
}

static HRESULT TakeLastBook(Shelf* shelf, const DISPPARAMS* call, VARIANT* result) {
    const int hasAny = shelf->count > 0;
    /* An empty shelf leaves both arguments alone and answers False. */
    if (hasAny) {
        Book* book = shelf->books[--shelf->count];
        Assign(Argument(call, 0), Text(book->name));
        Assign(Argument(call, 1), Long(book->pages));
        /* Drops the shelf's reference, after the name and pages have been copied out. The book
           lives on if a script still holds it. */
        ReleaseBook(book);
    }
    return Return(result, (VARIANT){.type = VT_BOOL, .value.integer = (int16_t)hasAny});
}

static HRESULT InvokeShelf(void* self, DISPID member, uint16_t kinds, const DISPPARAMS* call, VARIANT* result,
                           EXCEPINFO* exception) {
    Shelf* shelf = self;
    /* Comes before any member is looked at, so every call counts, even one that reads Rejections.
       After BusyFor(2) the next two calls are refused, and the third is answered. */
    if (shelf->busyFor > 0) {
        --shelf->busyFor;
        ++shelf->rejections;
        return RPC_E_CALL_REJECTED;
    }
    if (kinds & (MOX_INVOKE_PUT | MOX_INVOKE_PUTREF)) return DISP_E_MEMBERNOTFOUND;
    switch (member) {
        case SHELF_ITEM: return FindBook(shelf, Argument(call, 0), result, exception);
        case SHELF_COUNT: return Return(result, Long(shelf->count));
        case SHELF_ADD: return AddBook(shelf, Argument(call, 0), Argument(call, 1), result);
        case SHELF_TAKE_LAST: return TakeLastBook(shelf, call, result);
        case SHELF_BUSY_FOR: return ToLong(Argument(call, 0), &shelf->busyFor);
        case SHELF_REJECTIONS: return Return(result, Long(shelf->rejections));
        case SHELF_LIVE: return Return(result, Long(liveObjects));
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

static const IDispatchTable kShelfTable = {{QueryShelf, AddRef, ReleaseShelf}, NumberShelfNames, InvokeShelf};

/* ---- The shelf's second interface, whose functions are given the address of `loader` ---- */

static Shelf* ShelfOfLoader(void* loader) {
    /* Callers of the second interface hold the address of the `loader` field. Taking off its
       offset gives the start of the shelf, where the reference count is. */
    return (Shelf*)((char*)loader - offsetof(Shelf, loader));
}

static HRESULT QueryLoader(void* self, const GUID* interfaceId, void** object) {
    return QueryShelf(ShelfOfLoader(self), interfaceId, object);
}

static uint32_t AddRefLoader(void* self) {
    return AddRef(ShelfOfLoader(self));
}

static uint32_t ReleaseLoader(void* self) {
    return ReleaseShelf(ShelfOfLoader(self));
}

static HRESULT LoadShelf(void* self, const char* path) {
    Shelf* shelf = ShelfOfLoader(self);
    FILE* file = fopen(path, "r");
    if (!file) return STG_E_FILENOTFOUND;
    HRESULT outcome = S_OK;
    /* Ends at the end of the file or at the first book that cannot be added. Books added before a
       failure stay on the shelf. */
    for (char line[256]; outcome == S_OK && fgets(line, sizeof line, file);) {
        /* The line end is left out of the title. A blank line still makes a book, with an empty
           name. */
        VARIANT title = {.type = VT_BSTR, .value.string = MOXALLOCSTRINGLEN(line, (uint16_t)strcspn(line, "\r\n"))};
        outcome = AddBook(shelf, &title, NULL, NULL);
        /* The book has its own converted copy of the title, so this one is freed in each round. */
        KXCLEARVARIANT(&title);
    }
    fclose(file);
    free(shelf->path);
    /* GetShelfOfFile finds the shelf by this path. */
    shelf->path = strdup(path);
    return outcome;
}

static const IPersistFileTable kLoaderTable = {{QueryLoader, AddRefLoader, ReleaseLoader}, LoadShelf};

/* ---- The class ---- */

static HRESULT CreateShelf(IUnknown** object) {
    Shelf* shelf = NewObject(sizeof(Shelf), &kShelfTable);
    if (!shelf) return E_OUTOFMEMORY;
    shelf->loader.table = &kLoaderTable;
    /* New shelves go to the front, which makes the list's head the one that GetNewestShelf gives. */
    shelf->older = newestShelf;
    newestShelf = shelf;
    *object = (IUnknown*)shelf;
    return S_OK;
}

static HRESULT GiveShelf(Shelf* shelf, IUnknown** object) {
    if (!shelf) return MK_E_UNAVAILABLE;
    /* The list holds no reference, so the receiver's has to be added here. */
    AddRef(shelf);
    *object = (IUnknown*)shelf;
    return S_OK;
}

static HRESULT GetNewestShelf(IUnknown** object) {
    return GiveShelf(newestShelf, object);
}

static HRESULT GetShelfOfFile(const char* path, IUnknown** object) {
    /* The search starts at the newest, so of two shelves that loaded the same file the later one
       is found. Shelves without a file have a null path and are passed over. */
    Shelf* shelf = newestShelf;
    while (shelf && !(shelf->path && strcmp(shelf->path, path) == 0)) shelf = shelf->older;
    return GiveShelf(shelf, object);
}

const ClassFactory* KxGetClassFactory(const GUID* classId) {
    /* Static, since the caller gets a pointer to it that must stay valid after the return. */
    static const ClassFactory factory = {CreateShelf, GetNewestShelf, GetShelfOfFile};
    return KXSAMEGUID(classId, &kShelfClass) ? &factory : NULL;
}
