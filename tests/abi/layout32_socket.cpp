// Compiled for a 32-bit target only: the socket records as the engine lays
// them out (4-byte words, natural alignment).
#include <cstddef>

#include "vorazaduz/Sockets.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_NetworkBufferInfo, data) == 0, "");
static_assert(offsetof(EI_NetworkBufferInfo, capacity) == 4, "");
static_assert(offsetof(EI_NetworkBufferInfo, length) == 8, "");
static_assert(offsetof(EI_NetworkBufferInfo, type) == 12, "");
static_assert(sizeof(EI_NetworkBufferInfo) == 16, "");

static_assert(offsetof(EI_SocketConnectionInfo, socket) == 0, "");
static_assert(offsetof(EI_SocketConnectionInfo, unused) == 4, "");
static_assert(offsetof(EI_SocketConnectionInfo, host) == 8, "");
static_assert(offsetof(EI_SocketConnectionInfo, port) == 12, "");
static_assert(offsetof(EI_SocketConnectionInfo, reportAddress) == 14, "");
static_assert(sizeof(EI_SocketConnectionInfo) == 16, "");

static_assert(offsetof(EI_IpInfo, address) == 0, "");
static_assert(offsetof(EI_IpInfo, zero) == 16, "");
static_assert(offsetof(EI_IpInfo, port) == 20, "");
static_assert(sizeof(EI_IpInfo) == 24, "");
