/* Checks of the instance API that are written in C. Each gets a new instance, and reports through CheckEqual. */
#ifndef KX_TESTS_API_CHECKS_H
#define KX_TESTS_API_CHECKS_H

#include <kx/engine.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ApiCheck {
    const char* name;
    void (*run)(HMOX instance);
} ApiCheck;

extern const ApiCheck kApiChecks[];
extern const size_t kApiCheckCount;

/** Those of host_values.c. */
extern const ApiCheck kValueChecks[];
extern const size_t kValueCheckCount;

void CheckEqual(const char* file, int line, intptr_t actual, intptr_t expected);
void CheckText(const char* file, int line, const char* actual, const char* expected);

/** Compiles `text` in a folder of its own and loads it into `instance`; the folder and its files are gone again by the
 * return. */
HMOXMODULE LoadScript(HMOX instance, const char* text);

#ifdef __cplusplus
}
#endif

#endif
