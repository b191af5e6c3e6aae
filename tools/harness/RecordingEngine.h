#pragma once
// The engine side for tests and vzhost: an engine instance record whose
// callback tables record every call and hand back what a test scripts.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vorazaduz/Engine.h"

namespace vzh {

class RecordingEngine {
 public:
  RecordingEngine();
  RecordingEngine(const RecordingEngine&) = delete;
  RecordingEngine& operator=(const RecordingEngine&) = delete;

  // The handle that entry points receive; its host word is set by the caller.
  VZ_Object* Handle() { return &m_handle.object; }

  // Scripts: each runs inside the callback and gives the callback's result.
  // Unset scripts return null.
  std::function<EI_NetworkBufferInfo*(unsigned short id, StreamHeaderSet* headers, short* reply)>
      onUrlStreamOpened;
  std::function<void(unsigned short id, const char* url, int urlClass)> onUrlStreamFinalURL;
  std::function<EI_NetworkBufferInfo*(unsigned short id, EI_NetworkBufferInfo* filled)>
      onUrlStreamDataLoaded;
  std::function<void(unsigned short id, int success, int status)> onUrlStreamClosed;
  std::function<void(unsigned long requestId, unsigned long value, int status)> onSharedObjectDone;
  std::function<void(EI_StreamSoundInfo* info, StreamBufferInfo* buffer)> onSoundInfoChanged;
  std::function<void()> onStreamBufferPlayed;
  std::function<void(int finished)> onSoundStatus;  // may run on the audio thread
  std::function<void(unsigned long socket, EI_NetworkBufferInfo* data)> onSocketDataReceived;
  std::function<void(unsigned long socket, unsigned short status, short code)> onSocketStatus;
  std::function<void(unsigned long socket, EI_IpInfo* address)> onSocketAddressResolved;
  std::function<EI_DecodeImageInfo*(unsigned long requestId, EI_ImageInfo* info)> onImageInfo;
  std::function<void(unsigned long requestId, int status)> onImageDone;

  // Every callback as "name(arguments)", in order of arrival.
  std::vector<std::string> Calls() const;
  int CountCalls(const std::string& name) const;
  void ClearRecords();
  void Record(const std::string& call);

 private:
  static RecordingEngine* Of(VZ_Object* handle);

  // The handle words the library reads, followed by the way back to this object.
  struct HandleBlock {
    VZ_Object object;
    RecordingEngine* owner;
  } m_handle;
  EI_EngineInstance m_instance;
  EI_URLStreamCallbacks m_urlStream;
  EI_SharedObjectCallbacks m_sharedObject;
  EI_SoundCallbacks m_sound;
  EI_SocketCallbacks m_socket;
  EI_ImageCallbacks m_image;

  mutable std::mutex m_lock;  // guards m_calls: soundStatus arrives on the audio thread
  std::vector<std::string> m_calls;
};

}  // namespace vzh
