#pragma once
// The engine's records for TCP sockets. A socket identifier is the address of
// the library's socket object, so it is kept at the width of unsigned long.
#include <stdint.h>

#include "vorazaduz/NetworkBuffer.h"
#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Filled by the engine for SI_OpenSocket; the library writes `socket`.
struct EI_SocketConnectionInfo {
  unsigned long socket;    // identifier of the opened socket
  int32_t unused;          // not read by the library
  const char* host;        // dotted IPv4 address or host name; null means "localhost"
  uint16_t port;           // host byte order
  uint16_t reportAddress;  // non-zero: report the resolved address
};

// The resolved address of a socket, owned by the socket; the engine copies
// what it needs during socketAddressResolved.
struct EI_IpInfo {
  uint8_t address[16];  // IPv4 in the first four bytes, first octet first; the rest zero
  int32_t zero;         // always 0
  uint16_t port;        // host byte order
  uint16_t padding;
};

#ifdef __cplusplus
}
#endif
