#pragma once
// The library boundary: one exported C function and two abstract classes
// whose virtual operations the engine calls by slot. The classes are C++; C
// code sees the tables and the entry point's declaration.
#include "vorazaduz/SIFunctionTables.h"

#ifdef __cplusplus
class GenTimer;
class WMClientInterface;
class ISILibrary;

class ISILibraryFactory {
 public:
  virtual ~ISILibraryFactory() {}
  virtual int createSILibrary(ISILibrary** out) = 0;
  virtual int release() = 0;
};

class ISILibrary {
 public:
  virtual ~ISILibrary() {}
  virtual void initialize(WMClientInterface* host) = 0;
  virtual int release() = 0;
  virtual void reset() = 0;
  virtual void updateSoundInfo(int value, unsigned long* info) = 0;
  virtual void initSoundControlFncs(SI_SoundControlFncs* table) = 0;
  virtual void initFileAccessFncs(SI_FileAccessFncs* table) = 0;
  virtual void initTestAutomationFncs(SI_TestAutomationFncs* table) = 0;
  virtual void initCharacterEncodingFncs(SI_CharacterEncodingFncs* table) = 0;
  virtual void initTextRenderingFncs(SI_TextRenderingFncs* table, bool flag) = 0;
  virtual void initDeviceControlFncs(SI_DeviceControlFncs* table) = 0;
  virtual void initDebugFncs(SI_DebugFncs* table) = 0;
  virtual void initSocketFncs(SI_SocketFncs* table) = 0;
  virtual void initFrameBufferFncs(SI_FrameBufferFncs* table) = 0;
  virtual void initSVGFncs(SI_SVGFncs* table) = 0;
  virtual void initURLAccessFncs(SI_URLAccessFncs* table) = 0;
  virtual void initDataAccessFncs(SI_DataAccessFncs* table) = 0;
  virtual void initKeyInputFncs(SI_KeyInputFncs* table) = 0;
  virtual void initInlineTextEntryFncs(SI_InlineTextEntryFncs* table) = 0;
  virtual void initErrorNotifyFncs(SI_ErrorNotifyFncs* table) = 0;
  virtual void initMorvaPlayerControlFncs(SI_MorvaPlayerControlFncs* table) = 0;
  virtual void init2DHWBlitFncs(SI_2DHWBlitFncs* table) = 0;
  virtual void initFontSourceFunctions(SI_FontSourceFncs* table) = 0;
  virtual void initImageFncs(SI_ImageFncs* table) = 0;
  virtual void initFLVFncs(SI_FLVFncs* table) = 0;
  virtual void initVideoDllFncs(SI_NativeVideoFncs* table) = 0;
  virtual void initExternalAPIFncs(SI_ExternalAPIFncs* table) = 0;
  virtual void registerWithTimer(GenTimer* timer) = 0;
  virtual void unRegisterWithTimer(GenTimer* timer) = 0;
  virtual int deleteAllSharedObjects() = 0;
};

extern "C" {
#else
typedef struct ISILibraryFactory ISILibraryFactory;
#endif

int getSILibraryFactoryObject(ISILibraryFactory** out);
typedef int (*GetSILibraryFactoryObjectFn)(ISILibraryFactory** out);

#ifdef __cplusplus
}
#endif
