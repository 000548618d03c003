/* The language's Format function, for hosts. */
#ifndef KX_FORMAT_H
#define KX_FORMAT_H

#include <kx/base.h>
#include <kx/values.h>

/** Formats `value` under `format`: a String that holds a mask or the name of a format, such as "0.00" or "Long Date".
 *  NULL, or a variant of another type, gives the value's general form.
 *  On success `result` is a String, which the caller frees with MOXVARIANTCLEAR; what it held is not released.
 *  Fails, leaving `result` alone, with 94 for a Null format, 5 for a malformed mask or a value that a number mask
 *  cannot take, and 7. */
KX_API MOXSTATUS MOXFORMAT(HMOX instance, const MOX_TAGVARIANT* value, const MOX_TAGVARIANT* format,
                           MOX_TAGVARIANT* result) KX_NOEXCEPT;

#endif
