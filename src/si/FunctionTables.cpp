// The one place that knows which entry point sits at which table position:
// every filler is generated from the table lists of SIEntries.h. Positions
// marked NULLED are written as null, KEEP positions are never written, and an
// entry whose subsystem is not built is written as null (its weak symbol).
#include "si/CSILibrary.h"
#include "si/SIInterface.h"

namespace vz {

#define VZ_FILL_ENTRY(pos, result, name, params, file) table->name = &SIInterface::name;
#define VZ_FILL_NULL(pos) table->nulled##pos = nullptr;
#define VZ_FILL_NOTHING(pos)

#define VZ_DEFINE_FILLER(record, list, init)                 \
  static void Fill##record(record* table) {                  \
    if (table == nullptr) return;                            \
    list(VZ_FILL_ENTRY, VZ_FILL_NULL, VZ_FILL_NOTHING)       \
  }
VZ_ALL_TABLES(VZ_DEFINE_FILLER)

void CSILibrary::initSoundControlFncs(SI_SoundControlFncs* t) { FillSI_SoundControlFncs(t); }
void CSILibrary::initFileAccessFncs(SI_FileAccessFncs* t) { FillSI_FileAccessFncs(t); }
void CSILibrary::initTestAutomationFncs(SI_TestAutomationFncs* t) { FillSI_TestAutomationFncs(t); }
void CSILibrary::initCharacterEncodingFncs(SI_CharacterEncodingFncs* t) {
  FillSI_CharacterEncodingFncs(t);
}
void CSILibrary::initDeviceControlFncs(SI_DeviceControlFncs* t) { FillSI_DeviceControlFncs(t); }
void CSILibrary::initDebugFncs(SI_DebugFncs* t) { FillSI_DebugFncs(t); }
void CSILibrary::initSocketFncs(SI_SocketFncs* t) { FillSI_SocketFncs(t); }
void CSILibrary::initFrameBufferFncs(SI_FrameBufferFncs* t) { FillSI_FrameBufferFncs(t); }
void CSILibrary::initSVGFncs(SI_SVGFncs* t) { FillSI_SVGFncs(t); }
void CSILibrary::initURLAccessFncs(SI_URLAccessFncs* t) { FillSI_URLAccessFncs(t); }
void CSILibrary::initDataAccessFncs(SI_DataAccessFncs* t) { FillSI_DataAccessFncs(t); }
void CSILibrary::initKeyInputFncs(SI_KeyInputFncs* t) { FillSI_KeyInputFncs(t); }
void CSILibrary::initInlineTextEntryFncs(SI_InlineTextEntryFncs* t) { FillSI_InlineTextEntryFncs(t); }
void CSILibrary::initErrorNotifyFncs(SI_ErrorNotifyFncs* t) { FillSI_ErrorNotifyFncs(t); }
void CSILibrary::initMorvaPlayerControlFncs(SI_MorvaPlayerControlFncs* t) {
  FillSI_MorvaPlayerControlFncs(t);
}
void CSILibrary::init2DHWBlitFncs(SI_2DHWBlitFncs* t) { FillSI_2DHWBlitFncs(t); }
void CSILibrary::initFontSourceFunctions(SI_FontSourceFncs* t) { FillSI_FontSourceFncs(t); }
void CSILibrary::initImageFncs(SI_ImageFncs* t) { FillSI_ImageFncs(t); }
void CSILibrary::initFLVFncs(SI_FLVFncs* t) { FillSI_FLVFncs(t); }
void CSILibrary::initVideoDllFncs(SI_NativeVideoFncs* t) { FillSI_NativeVideoFncs(t); }
void CSILibrary::initExternalAPIFncs(SI_ExternalAPIFncs* t) { FillSI_ExternalAPIFncs(t); }

// With the flag set only the drawing and measuring entries stay; the font
// management entries become null. Position 3 is never written either way.
void CSILibrary::initTextRenderingFncs(SI_TextRenderingFncs* t, bool flag) {
  if (t == nullptr) return;
  FillSI_TextRenderingFncs(t);
  if (flag) {
    t->SI_CreateFont = nullptr;
    t->SI_DestroyFont = nullptr;
    t->SI_SelectFont = nullptr;
  }
}

}  // namespace vz
