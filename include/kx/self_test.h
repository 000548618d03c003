/* Compiling and running a script with no host at all, to try the engine out. Modules are plain files, named like their
 * source up to its first dot, with ".MXE". Failures are shown in a message box, or on stderr when there is no display.
 */
#ifndef KX_SELF_TEST_H
#define KX_SELF_TEST_H

#include <kx/base.h>

/** Compiles the file that the command line names. Returns its first error (7 when memory ran short during the
 *  compile), 0, or -1 when the engine fails: an instance cannot be started or ended, or the harness has no memory
 *  for its own work; the lack of memory gives -1 then, as any other failure of the engine does. */
KX_API int16_t MOXEVALUATIONKITCOMPILE(const char* commandLine) KX_NOEXCEPT;

/** Runs the module of the file whose name, of at most 63 characters, starts the command line. The rest is its
 *  Command$. Returns the run's status, or -1 for a longer name. */
KX_API int16_t MOXEVALUATIONKITRUN(const char* commandLine) KX_NOEXCEPT;

/** The callbacks of that compile: the first error ends it, and an unknown procedure is taken for another script. */
KX_API int16_t ERRPROC(int16_t kind, MOXSTATUS code, int32_t line, const char* source, const char* text) KX_NOEXCEPT;
KX_API int16_t SAYYESPROC(const char* name) KX_NOEXCEPT;

#endif
