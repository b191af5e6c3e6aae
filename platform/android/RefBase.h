#pragma once
// Stand-in for the Android reference-counting base. Only the part the audio
// thread keeps is here: the virtual destructor and the four reference hooks,
// which nothing on this platform calls because nothing counts references.
#include <stdint.h>

namespace android {

class RefBase {
 protected:
  RefBase() {}
  virtual ~RefBase() {}

  virtual void onFirstRef() {}
  virtual void onLastStrongRef(const void* id) {}
  virtual bool onIncStrongAttempted(uint32_t flags, const void* id) { return true; }
  virtual void onLastWeakRef(const void* id) {}

 public:
  RefBase(const RefBase&) = delete;
  RefBase& operator=(const RefBase&) = delete;
};

}  // namespace android
