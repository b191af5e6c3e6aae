/*
 * Gives the engine its library object: the factory creates a CSILibrary, whose initialize builds
 * the interface object that the lifecycle, sound and timer calls are passed to. Until then those
 * calls do nothing, and deleteAllSharedObjects answers 0. The table fillers use no instance state,
 * so they work before initialize too. Factory and library each end by deleting themselves in
 * release.
 */
#pragma once
#include <memory>

#include "si/SIInterface.h"
#include "vorazaduz/SILibrary.h"

namespace vz {

class CSILibraryFactory : public ISILibraryFactory {
 public:
  // Answers 1 in every case; a failed allocation shows only as a null in `*out`.
  int createSILibrary(ISILibrary** out) override;
  // Deletes the factory; libraries it created live on, since it keeps no pointer to them.
  int release() override;
};

// Forwards its lifecycle and timer operations to the one SIInterface object;
// the init... operations fill the engine's tables (FunctionTables.cpp).
class CSILibrary : public ISILibrary {
 public:
  CSILibrary();
  ~CSILibrary() override;

  // A repeated call builds a new interface object and destroys the previous one. With a null host
  // the new object exists but is not initialized.
  void initialize(WMClientInterface* host) override;
  int release() override;
  void reset() override;
  void updateSoundInfo(int value, unsigned long* info) override;
  void initSoundControlFncs(SI_SoundControlFncs* table) override;
  void initFileAccessFncs(SI_FileAccessFncs* table) override;
  void initTestAutomationFncs(SI_TestAutomationFncs* table) override;
  void initCharacterEncodingFncs(SI_CharacterEncodingFncs* table) override;
  void initTextRenderingFncs(SI_TextRenderingFncs* table, bool flag) override;
  void initDeviceControlFncs(SI_DeviceControlFncs* table) override;
  void initDebugFncs(SI_DebugFncs* table) override;
  void initSocketFncs(SI_SocketFncs* table) override;
  void initFrameBufferFncs(SI_FrameBufferFncs* table) override;
  void initSVGFncs(SI_SVGFncs* table) override;
  void initURLAccessFncs(SI_URLAccessFncs* table) override;
  void initDataAccessFncs(SI_DataAccessFncs* table) override;
  void initKeyInputFncs(SI_KeyInputFncs* table) override;
  void initInlineTextEntryFncs(SI_InlineTextEntryFncs* table) override;
  void initErrorNotifyFncs(SI_ErrorNotifyFncs* table) override;
  void initMorvaPlayerControlFncs(SI_MorvaPlayerControlFncs* table) override;
  void init2DHWBlitFncs(SI_2DHWBlitFncs* table) override;
  void initFontSourceFunctions(SI_FontSourceFncs* table) override;
  void initImageFncs(SI_ImageFncs* table) override;
  void initFLVFncs(SI_FLVFncs* table) override;
  void initVideoDllFncs(SI_NativeVideoFncs* table) override;
  void initExternalAPIFncs(SI_ExternalAPIFncs* table) override;
  void registerWithTimer(GenTimer* timer) override;
  void unRegisterWithTimer(GenTimer* timer) override;
  int deleteAllSharedObjects() override;

  WMClientInterface* m_host;  // not owned
  // Null before initialize or after a failed allocation, so every forwarding call checks it.
  std::unique_ptr<SIInterface> m_interface;
};

}  // namespace vz
