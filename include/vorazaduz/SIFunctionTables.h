#pragma once
// The records of function pointers that the engine allocates and the library
// fills. Field N is table position N; positions the library leaves alone are
// plain pointer-sized words that keep the engine's value.
#include "vorazaduz/SIEntries.h"

#define VZ_TABLE_FIELD(pos, result, name, params, file) result(*name) params;
#define VZ_TABLE_NULLED(pos) void* nulled##pos;
#define VZ_TABLE_KEPT(pos) void* engine##pos;

// The two tables of which the library writes nothing have no positions. C
// has no empty records; GNU C, which the engine's compilers speak, has them
// (of size 0, where C++ makes them 1 byte): nothing reads or writes them.
#ifdef __cplusplus
#define VZ_TABLE_EXTENSION
#else
#define VZ_TABLE_EXTENSION __extension__
#endif

#define VZ_DECLARE_TABLE(record, list, init)             \
  VZ_TABLE_EXTENSION typedef struct record {             \
    list(VZ_TABLE_FIELD, VZ_TABLE_NULLED, VZ_TABLE_KEPT) \
  } record;
VZ_ALL_TABLES(VZ_DECLARE_TABLE)
#undef VZ_DECLARE_TABLE
#undef VZ_TABLE_EXTENSION
