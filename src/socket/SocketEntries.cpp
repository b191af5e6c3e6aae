// The socket table's entry points: each traces itself to the host and hands
// the call to the interface object's socket handler.
#include <climits>

#include "si/SIInterface.h"
#include "socket/SocketHandler.h"
#include "util/Trace.h"

using namespace vz;

namespace {

SocketHandler* HandlerOf(VZ_Object* handle, const char* trace) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (host == nullptr) return nullptr;
  Trace(host, trace);
  SIInterface* si = host->getSIInterface();
  return si != nullptr ? si->m_socketHandler : nullptr;
}

}  // namespace

short SIInterface::SI_OpenSocket(VZ_Object* handle, EI_SocketConnectionInfo* info,
                                 const EI_PlayerEventInfo*) {
  SocketHandler* handler = HandlerOf(handle, "\n\nSI_OpenSocket\r\n");
  return handler != nullptr ? static_cast<short>(handler->OpenSocket(info)) : 0;
}

short SIInterface::SI_SocketSend(VZ_Object* handle, unsigned long socket,
                                 EI_NetworkBufferInfo* buffer) {
  SocketHandler* handler = HandlerOf(handle, "SI_SocketSend\r\n");
  if (handler == nullptr || buffer == nullptr || buffer->length > INT_MAX) return 0;
  // The whole buffer is queued; its count is saturated to the 16-bit
  // result, so that a send of 64 KiB or more never reads as 0 or negative.
  int queued = handler->SendData(socket, buffer->data, static_cast<int>(buffer->length));
  return static_cast<short>(queued < SHRT_MAX ? queued : SHRT_MAX);
}

int SIInterface::SI_CloseSocket(VZ_Object* handle, unsigned long socket) {
  SocketHandler* handler = HandlerOf(handle, "SI_CloseSocket\r\n");
  if (handler != nullptr) handler->CloseSocket(socket);
  return 1;
}
