/* A small object model, as a host in C would offer it to scripts. Every object counts its references.
 *
 *   Shape    Size (the default member), Kind(Long) and Kind(String), Scaled(factor, [offset]), Part(x, y), Link,
 *            and Grow(by), which the object module "shape" implements
 *   Square   a Shape with an Area
 *   Bag      late-bound: b(x, y) is another Bag, c is a value, !field is the length of its name
 *   Alive(), Halt and Twice(n) are global procedures.
 */
#ifndef KX_TESTS_SHAPES_H
#define KX_TESTS_SHAPES_H

#include <kx/engine.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Ways in which one host may differ from another. */
enum { SHAPES_OTHER_ORDER = 1, SHAPES_NEW_VERSION = 2, SHAPES_WITHOUT_TWICE = 4, SHAPES_WITHOUT_AREA = 8 };

MOXSTATUS ShapesRegister(HMOX instance, int options);

/** A Shape with one reference, which is the caller's. */
void* ShapesCreate(int32_t size);
void ShapesRelease(void* shape, HMOX instance);

/** How many objects exist. */
int32_t ShapesAlive(void);

#ifdef __cplusplus
}
#endif

#endif
