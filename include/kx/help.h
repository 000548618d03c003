/* Context help for the words of a script. */
#ifndef KX_HELP_H
#define KX_HELP_H

#include <kx/base.h>

/** The number of the help topic for a keyword, a builtin or the key of an overview, in any case; 0 if there is none.
 *  "(" behind a name asks for the function where there is also a statement of that name. */
KX_API uint32_t MOXHELPCONTEXT(const char* keyword) KX_NOEXCEPT;

#endif
