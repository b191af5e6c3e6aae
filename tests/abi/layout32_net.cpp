// URL stream records as a 32-bit engine lays them out.
#include <cstddef>

#include "vorazaduz/Streams.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_URLStreamInfo, scheme) == 0, "");
static_assert(offsetof(EI_URLStreamInfo, host) == 4, "");
static_assert(offsetof(EI_URLStreamInfo, port) == 8, "");
static_assert(offsetof(EI_URLStreamInfo, path) == 12, "");
static_assert(offsetof(EI_URLStreamInfo, postData) == 20, "");
static_assert(offsetof(EI_URLStreamInfo, postDataLength) == 24, "");
static_assert(offsetof(EI_URLStreamInfo, contentType) == 36, "");
static_assert(offsetof(EI_URLStreamInfo, isAMF) == 52, "");
static_assert(offsetof(EI_URLStreamInfo, isMedia) == 56, "");
static_assert(offsetof(EI_URLStreamInfo, playerVersion) == 76, "");
static_assert(sizeof(EI_URLStreamInfo) == 80, "");

static_assert(offsetof(StreamHeaderSet, count) == 0, "");
static_assert(offsetof(StreamHeaderSet, names) == 4, "");
static_assert(offsetof(StreamHeaderSet, values) == 8, "");
static_assert(sizeof(StreamHeaderSet) == 12, "");
