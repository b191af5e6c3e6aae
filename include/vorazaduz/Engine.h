#pragma once
// The engine's side of the boundary: the player handle that every entry point
// receives, and the callback tables through which results go back.
#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EI_URLStreamCallbacks {
  // Returns the first buffer to fill, or null; *reply says whether the engine
  // wants the stream (see the stream registry).
  EI_NetworkBufferInfo* (*urlStreamOpened)(VZ_Object* handle, unsigned short id,
                                           StreamHeaderSet* headers, short* reply);
  void (*urlStreamFinalURL)(VZ_Object* handle, unsigned short id, const char* url, int urlClass);
  // Returns the next buffer to fill, or null.
  EI_NetworkBufferInfo* (*urlStreamDataLoaded)(VZ_Object* handle, unsigned short id,
                                               EI_NetworkBufferInfo* filled);
  void (*urlStreamClosed)(VZ_Object* handle, unsigned short id, int success, int status);
} EI_URLStreamCallbacks;

typedef struct EI_SharedObjectCallbacks {
  void (*sharedObjectRequestDone)(VZ_Object* handle, unsigned long requestId,
                                  unsigned long value, int status);
} EI_SharedObjectCallbacks;

typedef struct EI_SoundCallbacks {
  void* engine0;
  void (*soundInfoChanged)(VZ_Object* handle, EI_StreamSoundInfo* info, StreamBufferInfo* buffer);
  void (*streamBufferPlayed)(VZ_Object* handle);
  void* engine3;
  void (*soundStatus)(VZ_Object* handle, int finished);
} EI_SoundCallbacks;

typedef struct EI_SocketCallbacks {
  void (*socketDataReceived)(VZ_Object* handle, unsigned long socket,
                             EI_NetworkBufferInfo* data, int unused);
  void (*socketStatus)(VZ_Object* handle, unsigned long socket, unsigned short status, short code);
  void (*socketAddressResolved)(VZ_Object* handle, unsigned long socket, EI_IpInfo* address);
} EI_SocketCallbacks;

typedef struct EI_ImageCallbacks {
  // Returns where and how to decode, or null to decode nothing.
  EI_DecodeImageInfo* (*notifyImageInfo)(VZ_Object* handle, unsigned long requestId,
                                         EI_ImageInfo* info);
  void (*notifyImageDone)(VZ_Object* handle, unsigned long requestId, int status);
} EI_ImageCallbacks;

// The engine's instance record; only the five callback-table words are read.
typedef struct EI_EngineInstance {
  void* engine0;
  void* engine1;
  void* engine2;
  EI_URLStreamCallbacks* urlStreamCallbacks;       // word 3
  EI_SharedObjectCallbacks* sharedObjectCallbacks;  // word 4
  void* engine5;
  void* engine6;
  void* engine7;
  EI_SoundCallbacks* soundCallbacks;  // word 8
  void* engine9;
  void* engine10;
  void* engine11;
  void* engine12;
  void* engine13;
  void* engine14;
  EI_SocketCallbacks* socketCallbacks;  // word 15
  EI_ImageCallbacks* imageCallbacks;    // word 16
} EI_EngineInstance;

struct VZ_Object {
  EI_EngineInstance* engine;
  WMClientInterface* host;  // may be null
};

#ifdef __cplusplus
}  // extern "C"
#endif
