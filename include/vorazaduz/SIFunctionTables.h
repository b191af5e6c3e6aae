#pragma once
// The records of function pointers that the engine allocates and the library
// fills. Field N is table position N; positions the library leaves alone are
// plain pointer-sized words that keep the engine's value.
#include "vorazaduz/SIEntries.h"

#define VZ_TABLE_FIELD(pos, result, name, params) result(*name) params;
#define VZ_TABLE_NULLED(pos) void* nulled##pos;
#define VZ_TABLE_KEPT(pos) void* engine##pos;

#define VZ_DECLARE_TABLE(record, list, init) \
  struct record {                            \
    list(VZ_TABLE_FIELD, VZ_TABLE_NULLED, VZ_TABLE_KEPT) \
  };
VZ_ALL_TABLES(VZ_DECLARE_TABLE)
#undef VZ_DECLARE_TABLE
