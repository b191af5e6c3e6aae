#pragma once
// The host application's callback object. The library calls it by virtual
// slot; every listed operation sits in its fixed slot (the virtual destructor
// takes slots 0 and 1), and the unlisted slots are reserved placeholders.
// Each operation has a harmless default so a host overrides only what it serves.
// The class is C++; C code sees the types of the three stored callbacks.
#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif
typedef int (*WMDoMorvaCallFn)(WMClientInterface* host, const char* request, void* context);
typedef int (*WMEvalJSFn)(WMClientInterface* host, const char* script, void* context);
typedef const char* (*WMGetDomObjectIdFn)(WMClientInterface* host, void* context);
#ifdef __cplusplus
}

class WMClientInterface {
 public:
  WMClientInterface()
      : doMorvaCall(nullptr), doMorvaCallContext(nullptr), evalJS(nullptr),
        evalJSContext(nullptr), getDomObjectId(nullptr), getDomObjectIdContext(nullptr) {}
  virtual ~WMClientInterface() {}                                                        // slots 0, 1
  virtual void logMessage(const char* /*text*/) {}                                       // 2
  virtual VZ_Object* getPlayerObject() { return nullptr; }                               // 3
  virtual void* getFrameBuffer() { return nullptr; }                                     // 4
  virtual int getFrameBufferStride() { return 0; }                                       // 5
  virtual int hasCapabilityBit4() { return 0; }                                          // 6
  virtual int hasCapabilityBit5() { return 0; }                                          // 7
  virtual void reserved8() {}                                                            // 8
  virtual void reserved9() {}                                                            // 9
  virtual void reserved10() {}                                                           // 10
  virtual void reserved11() {}                                                           // 11
  virtual void reserved12() {}                                                           // 12
  virtual void reserved13() {}                                                           // 13
  virtual int isPersistentStorageEnabled() { return 0; }                                 // 14
  virtual void getPersistentStorageLimits(unsigned long* /*totalLimit*/,
                                          unsigned long* /*nameSpaceLimit*/) {}          // 15
  virtual const char* getSoundLibraryPath() { return nullptr; }                          // 16
  virtual const char* getSoundDeviceName() { return nullptr; }                           // 17
  virtual void getURL(EI_GetURLCallInfo* /*info*/) {}                                    // 18
  virtual void getInputText(const EI_Text* /*a*/, const EI_Text* /*b*/, unsigned short /*c*/,
                            unsigned short /*d*/) {}                                     // 19
  virtual int enableIME(EI_TextField* /*field*/) { return 0; }                           // 20
  virtual int disableIME() { return 0; }                                                 // 21
  virtual void invalidateIME(short /*value*/) {}                                         // 22
  virtual int isKeyToggled(EI_KeyCode /*key*/) { return 0; }                             // 23
  virtual void setSoundActive(int /*active*/) {}                                         // 24
  virtual void notifyError(int /*code*/) {}                                              // 25
  virtual void notifyErrorMessage(const char* /*message*/) {}                            // 26
  virtual void updateFrameInterval(unsigned long /*interval*/) {}                        // 27
  virtual void setSIInterface(SIInterface* /*si*/) {}                                    // 28
  virtual SIInterface* getSIInterface() { return nullptr; }                              // 29
  virtual void doFsCommand(const EI_Text* /*command*/, const EI_Text* /*arguments*/) {}  // 30
  virtual int classifyURL(const char* /*url*/) { return 0; }                             // 31
  virtual void reserved32() {}                                                           // 32
  virtual void setFullScreen(unsigned short /*on*/) {}                                   // 33
  virtual void getScreenSize(int* /*width*/, int* /*height*/) {}                         // 34
  virtual void getFrameBufferSize(int* /*width*/, int* /*height*/) {}                    // 35
  virtual int getStringEncoding() { return 0; }                                          // 36
  virtual void quit() {}                                                                 // 37
  virtual unsigned long getMaxPlayerMemory() { return 0; }                               // 38
  virtual void setPeakPlayerMemory(unsigned long /*peak*/) {}                            // 39
  virtual unsigned long getPeakPlayerMemory() { return 0; }                              // 40
  virtual void notifyOutOfMemory() {}                                                    // 41
  virtual const char* getLanguage() { return nullptr; }                                  // 42
  virtual int getSecondsFromUTC() { return 0; }                                          // 43
  virtual void reserved44() {}                                                           // 44
  virtual int notifyVIDEO(const char* /*url*/) { return 0; }                             // 45
  virtual int notifyAUDIO(const char* /*url*/) { return 0; }                             // 46

  // Stored callbacks, each called as function(host, ..., context).
  WMDoMorvaCallFn doMorvaCall;
  void* doMorvaCallContext;
  WMEvalJSFn evalJS;
  void* evalJSContext;
  WMGetDomObjectIdFn getDomObjectId;
  void* getDomObjectIdContext;
};

#endif  // __cplusplus
