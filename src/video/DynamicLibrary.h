#pragma once
// A library of native code that can be loaded and unloaded.
#include "video/ReferenceCountedObject.h"

namespace vz {

class DynamicLibrary : public LX_ReferenceCountedObject {
 public:
  // 1 when the library was loaded (or unloaded), else 0.
  virtual int PlatformLoad() = 0;
  virtual int PlatformUnload() = 0;
};

}  // namespace vz
