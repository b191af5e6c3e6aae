/*
 * Plays the engine towards the library: the constructor fills five callback tables and links them
 * into the instance that the handle points to. A call from the library comes in with that handle,
 * is traced back to its RecordingEngine, is noted as text and then goes to the test's script if
 * one is set. The list of calls is shared between threads and is touched only under m_lock, while
 * the scripts run outside it.
 */
#include "harness/RecordingEngine.h"

#include <cstring>

namespace vzh {

namespace {
// Building a std::string from a null pointer is undefined, so null gets a visible text of its own.
std::string Str(const char* s) { return s != nullptr ? std::string(s) : std::string("(null)"); }
}  // namespace

RecordingEngine::RecordingEngine() {
  std::memset(&m_instance, 0, sizeof m_instance);
  // The library reaches the callback tables from the handle through this pointer.
  m_handle.object.engine = &m_instance;
  // Stays null until the caller sets it; Library::Start does so before it initializes the library.
  m_handle.object.host = nullptr;
  m_handle.owner = this;

  // The table slots are plain function pointers, so the lambdas capture nothing and find their
  // object through the handle.
  m_urlStream.urlStreamOpened = [](VZ_Object* h, unsigned short id, StreamHeaderSet* headers,
                                   short* reply) -> EI_NetworkBufferInfo* {
    RecordingEngine* e = Of(h);
    // Recording comes before the script, so a script that looks at Calls() already finds its own
    // call there. Record has let go of the lock by then, so the script can use the record methods
    // without deadlock.
    e->Record("urlStreamOpened(" + std::to_string(id) + ")");
    return e->onUrlStreamOpened ? e->onUrlStreamOpened(id, headers, reply) : nullptr;
  };
  m_urlStream.urlStreamFinalURL = [](VZ_Object* h, unsigned short id, const char* url, int cls) {
    RecordingEngine* e = Of(h);
    e->Record("urlStreamFinalURL(" + std::to_string(id) + "," + Str(url) + "," +
              std::to_string(cls) + ")");
    if (e->onUrlStreamFinalURL) e->onUrlStreamFinalURL(id, url, cls);
  };
  m_urlStream.urlStreamDataLoaded = [](VZ_Object* h, unsigned short id,
                                       EI_NetworkBufferInfo* filled) -> EI_NetworkBufferInfo* {
    RecordingEngine* e = Of(h);
    e->Record("urlStreamDataLoaded(" + std::to_string(id) + ")");
    return e->onUrlStreamDataLoaded ? e->onUrlStreamDataLoaded(id, filled) : nullptr;
  };
  m_urlStream.urlStreamClosed = [](VZ_Object* h, unsigned short id, int success, int status) {
    RecordingEngine* e = Of(h);
    e->Record("urlStreamClosed(" + std::to_string(id) + "," + std::to_string(success) + "," +
              std::to_string(status) + ")");
    if (e->onUrlStreamClosed) e->onUrlStreamClosed(id, success, status);
  };
  m_sharedObject.sharedObjectRequestDone = [](VZ_Object* h, unsigned long id, unsigned long value,
                                              int status) {
    RecordingEngine* e = Of(h);
    e->Record("sharedObjectRequestDone(" + std::to_string(id) + "," + std::to_string(value) + "," +
              std::to_string(status) + ")");
    if (e->onSharedObjectDone) e->onSharedObjectDone(id, value, status);
  };
  // The memset above covers only m_instance, so the slots of this table that get no callback are
  // set to null by hand.
  m_sound.engine0 = nullptr;
  m_sound.engine3 = nullptr;
  m_sound.soundInfoChanged = [](VZ_Object* h, EI_StreamSoundInfo* info, StreamBufferInfo* buf) {
    RecordingEngine* e = Of(h);
    e->Record("soundInfoChanged()");
    if (e->onSoundInfoChanged) e->onSoundInfoChanged(info, buf);
  };
  m_sound.streamBufferPlayed = [](VZ_Object* h) {
    RecordingEngine* e = Of(h);
    e->Record("streamBufferPlayed()");
    if (e->onStreamBufferPlayed) e->onStreamBufferPlayed();
  };
  // The script runs on the calling thread, so one that touches test state from the audio thread
  // needs its own locking.
  m_sound.soundStatus = [](VZ_Object* h, int finished) {
    RecordingEngine* e = Of(h);
    e->Record("soundStatus(" + std::to_string(finished) + ")");
    if (e->onSoundStatus) e->onSoundStatus(finished);
  };
  // The last int is neither recorded nor handed to the script.
  m_socket.socketDataReceived = [](VZ_Object* h, unsigned long s, EI_NetworkBufferInfo* data, int) {
    RecordingEngine* e = Of(h);
    e->Record("socketDataReceived(" + std::to_string(s) + ")");
    if (e->onSocketDataReceived) e->onSocketDataReceived(s, data);
  };
  m_socket.socketStatus = [](VZ_Object* h, unsigned long s, unsigned short status, short code) {
    RecordingEngine* e = Of(h);
    e->Record("socketStatus(" + std::to_string(s) + "," + std::to_string(status) + "," +
              std::to_string(code) + ")");
    if (e->onSocketStatus) e->onSocketStatus(s, status, code);
  };
  m_socket.socketAddressResolved = [](VZ_Object* h, unsigned long s, EI_IpInfo* address) {
    RecordingEngine* e = Of(h);
    e->Record("socketAddressResolved(" + std::to_string(s) + ")");
    if (e->onSocketAddressResolved) e->onSocketAddressResolved(s, address);
  };
  m_image.notifyImageInfo = [](VZ_Object* h, unsigned long id,
                               EI_ImageInfo* info) -> EI_DecodeImageInfo* {
    RecordingEngine* e = Of(h);
    e->Record("notifyImageInfo(" + std::to_string(id) + ")");
    // Without a script the answer is null, so the library gets no destination to decode into.
    return e->onImageInfo ? e->onImageInfo(id, info) : nullptr;
  };
  m_image.notifyImageDone = [](VZ_Object* h, unsigned long id, int status) {
    RecordingEngine* e = Of(h);
    e->Record("notifyImageDone(" + std::to_string(id) + "," + std::to_string(status) + ")");
    if (e->onImageDone) e->onImageDone(id, status);
  };

  // The instance holds pointers to members of this object, which therefore has to outlive the
  // library's use of the handle.
  m_instance.urlStreamCallbacks = &m_urlStream;
  m_instance.sharedObjectCallbacks = &m_sharedObject;
  m_instance.soundCallbacks = &m_sound;
  m_instance.socketCallbacks = &m_socket;
  m_instance.imageCallbacks = &m_image;
}

// The cast works because object is the first member of HandleBlock. It holds only for a handle
// that came from Handle(); with another VZ_Object, owner would be read from memory that is not
// there.
RecordingEngine* RecordingEngine::Of(VZ_Object* handle) {
  return reinterpret_cast<HandleBlock*>(handle)->owner;
}

void RecordingEngine::Record(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(call);
}

// Returns a copy, so the caller can walk it while further calls arrive.
std::vector<std::string> RecordingEngine::Calls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

int RecordingEngine::CountCalls(const std::string& name) const {
  std::lock_guard<std::mutex> hold(m_lock);
  int n = 0;
  // The added parenthesis makes the whole name match: "notifyImage" counts neither notifyImageInfo
  // nor notifyImageDone.
  for (const std::string& c : m_calls)
    if (c.compare(0, name.size() + 1, name + "(") == 0) ++n;
  return n;
}

void RecordingEngine::ClearRecords() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.clear();
}

}  // namespace vzh
