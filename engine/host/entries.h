// The entries of the host-product API, as the library writes them: those of the table, and the windows and storages
// that a host uses beside them. Each public entry is a boundary that entry_boundaries.cpp defines and nothing else: it
// calls its body here and turns whatever the body throws into the entry's failure, so that no exception reaches a
// host, whichever entry it calls and however short memory is.
#pragma once

#include <kx/entry_table.h>
#include <kx/storage.h>
#include <kx/window.h>

/// The entries outside the table.
#define KX_WINDOW_AND_STORAGE_ENTRY_POINTS(ENTRY) \
    ENTRY(KXCREATEWINDOW)                         \
    ENTRY(KXDESTROYWINDOW)                        \
    ENTRY(KXMESSAGENUMBER)                        \
    ENTRY(KXWATCHDESCRIPTOR)                      \
    ENTRY(KXDESCRIPTOR)                           \
    ENTRY(KXDISPATCH)                             \
    ENTRY(KXSTORAGECREATE)                        \
    ENTRY(KXSTORAGECREATEFILE)                    \
    ENTRY(KXSTORAGEOPEN)                          \
    ENTRY(KXSTORAGECOMMIT)                        \
    ENTRY(KXSTORAGERELEASE)                       \
    ENTRY(KXSTORAGEGETCLASS)                      \
    ENTRY(KXSTORAGESETCLASS)                      \
    ENTRY(KXSTORAGEREAD)                          \
    ENTRY(KXSTORAGEWRITE)                         \
    ENTRY(KXSTORAGEREMOVE)                        \
    ENTRY(KXSTORAGELIST)

namespace kx::host::entries {

/// The type of an entry's body: the entry's own, but allowed to throw.
template <class Entry>
struct BodyOf;

template <class Result, class... Parameters>
struct BodyOf<Result(Parameters...) noexcept> {
    using Type = Result(Parameters...);
};

#define KX_ENTRY_BODY(name) BodyOf<decltype(::name)>::Type name;
KX_ENTRY_POINTS(KX_ENTRY_BODY)
KX_WINDOW_AND_STORAGE_ENTRY_POINTS(KX_ENTRY_BODY)
#undef KX_ENTRY_BODY

}  // namespace kx::host::entries
