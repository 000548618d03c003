/* Type information as a host in C writes it, and an object with the interface ICounter. */
#ifndef KX_TESTS_CALC_TYPES_H
#define KX_TESTS_CALC_TYPES_H

#include <kx/type_info.h>

#ifdef __cplusplus
extern "C" {
#endif

enum CalcType { CALC, NAMED, COUNTER, CONTEXT, COLOURS, MATHS, POINT, PADDED, LOOP, FAULTY, COCLASS, CALC_TYPE_COUNT };

extern const KXTYPEENTRY kCalcTypes[CALC_TYPE_COUNT];

/* The one counter, as an IUnknown with a reference. Its other interface lies at another address. */
void* TheCounter(void);
extern uint32_t counterReferences;

#ifdef __cplusplus
}
#endif

#endif
