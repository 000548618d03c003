/* A library whose routines the table host registers by ordinal. */
#include <kx/native.h>

static int32_t Sum(int32_t first, int32_t second) {
    return first + second;
}

static int32_t Negated(int32_t number) {
    return -number;
}

MOX_ORDINAL_TABLE = {{1, (MOXPROC)Sum}, {2, (MOXPROC)Negated}, {0, NULL}};
