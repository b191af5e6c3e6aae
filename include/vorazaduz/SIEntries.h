#pragma once
// The engine's function tables, position by position: the one list from which
// the table records (SIFunctionTables.h), the entry-point declarations of
// SIInterface and the library's table filler are all derived.
//
// Each table is an X-macro taking three macros:
//   ENTRY(pos, result, name, (parameters))  a library entry point; the engine
//                                           handle always comes first
//   NULLED(pos)  a position the library writes as null
//   KEEP(pos)    a position the library never writes (the engine's own value stays)
#include "vorazaduz/Types.h"

#define VZ_SOUND_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                                  \
  ENTRY(0, short, SI_CacheSound, (VZ_Object*, void*, unsigned long, unsigned long*))                            \
  ENTRY(1, void*, SI_CreateSoundDecompressor, (VZ_Object*, EI_StreamSoundInfo*, unsigned long))                 \
  ENTRY(2, int, SI_CloseStreamSoundDevice, (VZ_Object*))                                                      \
  ENTRY(3, long, SI_DecompressSound, (VZ_Object*, void*, void*, unsigned long))                                 \
  ENTRY(4, void, SI_DestroySoundDecompressor, (VZ_Object*, void*))                                              \
  ENTRY(5, void, SI_FreeCachedSound, (VZ_Object*, unsigned long))                                               \
  ENTRY(6, int, SI_OpenStreamSoundDevice, (VZ_Object*))                                                       \
  ENTRY(7, short, SI_PlaySound, (VZ_Object*, void*, unsigned long, unsigned long))                              \
  ENTRY(8, int, SI_PlayCachedSound, (VZ_Object*, unsigned long, unsigned long))                                 \
  ENTRY(9, int, SI_PlayStreamSoundBuffer, (VZ_Object*, void*))                                                  \
  ENTRY(10, void, SI_SetupSoundDecompressor, (VZ_Object*, void*, EI_StreamSoundDecompressorInfo*))             \
  ENTRY(11, int, SI_StopSound, (VZ_Object*))                                                                  \
  ENTRY(12, int, SI_PauseSound, (VZ_Object*))                                                                 \
  ENTRY(13, int, SI_ResumeSound, (VZ_Object*))

#define VZ_FILE_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                    \
  ENTRY(0, int, SI_OpenFile, (VZ_Object*, const char*, EI_FileMode, void**))                                    \
  ENTRY(1, int, SI_CloseFile, (VZ_Object*, void*))                                                              \
  ENTRY(2, long, SI_ReadFile, (VZ_Object*, void*, unsigned char*, unsigned long))                               \
  ENTRY(3, long, SI_GetFileSize, (VZ_Object*, void*))                                                           \
  ENTRY(4, short, SI_SeekFile, (VZ_Object*, void*, long, unsigned short))

#define VZ_TEST_AUTOMATION_FNCS(ENTRY, NULLED, KEEP)                                                \
  ENTRY(0, int, SI_WriteFile, (VZ_Object*, const char*, char*, int, const char*, EI_FileMode, int))             \
  KEEP(1)                                                                                           \
  KEEP(2)                                                                                           \
  ENTRY(3, int, SI_GetAutomationConfigurationContent, (VZ_Object*, char**, int*, EI_ConfigurationFileType))

#define VZ_CHARACTER_ENCODING_FNCS(ENTRY, NULLED, KEEP)                                             \
  ENTRY(0, int, SI_ConvertCStringToUTF16String, (VZ_Object*, const char*, unsigned int, EI_ReturnString*))      \
  ENTRY(1, int, SI_ConvertUTF16StringToCString, (VZ_Object*, const unsigned short*, unsigned int, EI_ReturnString*))

// The variant with the flag set nulls every entry but the three drawing and
// measuring ones; position 3 is never written.
#define VZ_TEXT_RENDERING_FNCS(ENTRY, NULLED, KEEP)                                                 \
  NULLED(0)                                                                                         \
  ENTRY(1, int, SI_CreateFont, (VZ_Object*, const EI_FontInfo*, void**))                                        \
  ENTRY(2, int, SI_DeviceTextOut, (VZ_Object*, unsigned short, const EI_Text*, EI_TextInfo*, void*, int, int))  \
  KEEP(3)                                                                                           \
  ENTRY(4, int, SI_DestroyFont, (VZ_Object*, void*))                                                            \
  NULLED(5)                                                                                         \
  NULLED(6)                                                                                         \
  NULLED(7)                                                                                         \
  ENTRY(8, void, SI_GetFontMetrics, (VZ_Object*, unsigned short, short*, short*, unsigned short*))              \
  ENTRY(9, int, SI_GetTextWidth, (VZ_Object*, unsigned short, const EI_Text*, unsigned long*))                  \
  ENTRY(10, int, SI_SelectFont, (VZ_Object*, void*))

#define VZ_DEVICE_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                                 \
  ENTRY(0, int, SI_ConvertUTCToLocalTime, (VZ_Object*, const EI_LargeInteger*, EI_LargeInteger*))               \
  ENTRY(1, int, SI_ConvertLocalToUTCTime, (VZ_Object*, const EI_LargeInteger*, EI_LargeInteger*))               \
  ENTRY(2, int, SI_DoFsCommand, (VZ_Object*, const EI_Text*, const EI_Text*, EI_PlayerEventInfo*))              \
  ENTRY(3, int, SI_FormatDate, (VZ_Object*, const EI_LargeInteger*, unsigned long, EI_ReturnString*))           \
  ENTRY(4, int, SI_FormatTimeOfDay, (VZ_Object*, const EI_LargeInteger*, unsigned long, EI_ReturnString*))      \
  ENTRY(5, int, SI_GetBatteryLevel, (VZ_Object*))                                                             \
  ENTRY(6, int, SI_GetDevice, (VZ_Object*, unsigned char*))                                                     \
  ENTRY(7, int, SI_GetDeviceCapabilities, (VZ_Object*))                                                       \
  ENTRY(8, int, SI_GetDeviceID, (VZ_Object*, unsigned char*))                                                   \
  ENTRY(9, int, SI_GetLanguage, (VZ_Object*, unsigned char*))                                                   \
  KEEP(10)                                                                                          \
  KEEP(11)                                                                                          \
  ENTRY(12, int, SI_GetPlatform, (VZ_Object*, unsigned char*))                                                  \
  ENTRY(13, int, SI_GetPowerSource, (VZ_Object*))                                                             \
  ENTRY(14, int, SI_GetUTCTimeStamp, (VZ_Object*, EI_LargeInteger*))                                            \
  ENTRY(15, int, SI_GetVolumeLevel, (VZ_Object*))                                                             \
  ENTRY(16, int, SI_Launch, (VZ_Object*, unsigned short, const EI_Text**, EI_PlayerEventInfo*, short))          \
  ENTRY(17, int, SI_Quit, (VZ_Object*, EI_PlayerEventInfo*))                                                    \
  ENTRY(18, int, SI_ResetSoftkeys, (VZ_Object*))                                                              \
  ENTRY(19, int, SI_GetNumberOfSoftkeys, (VZ_Object*))                                                        \
  ENTRY(20, int, SI_GetSoftkeyLocation, (VZ_Object*))                                                         \
  ENTRY(21, int, SI_SetFullScreen, (VZ_Object*, unsigned short))                                                \
  ENTRY(22, int, SI_SetSoftkeys, (VZ_Object*, unsigned short, const EI_Text**))                                 \
  ENTRY(23, int, SI_StartVibrate, (VZ_Object*, unsigned short, unsigned short, unsigned short))                 \
  ENTRY(24, int, SI_StopVibrate, (VZ_Object*))                                                                \
  ENTRY(25, int, SI_ExtendBacklightDuration, (VZ_Object*, unsigned short))                                      \
  ENTRY(26, int, SI_GetScreenInfo, (VZ_Object*, unsigned short*, unsigned short*, unsigned short*))             \
  ENTRY(27, int, SI_GetNetworkInfo, (VZ_Object*, unsigned short, long*))                                        \
  ENTRY(28, int, SI_GetNetworkInfoString, (VZ_Object*, unsigned short, EI_ReturnString*))                       \
  ENTRY(29, int, SI_GetCallerInfo, (VZ_Object*, EI_ReturnString*, EI_ReturnString*))

#define VZ_DEBUG_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, void, SI_Debug, (VZ_Object*, const char*, long))

#define VZ_SOCKET_FNCS(ENTRY, NULLED, KEEP)                                                         \
  ENTRY(0, short, SI_OpenSocket, (VZ_Object*, EI_SocketConnectionInfo*, const EI_PlayerEventInfo*))             \
  ENTRY(1, int, SI_CloseSocket, (VZ_Object*, unsigned long))                                                    \
  ENTRY(2, short, SI_SocketSend, (VZ_Object*, unsigned long, EI_NetworkBufferInfo*))

#define VZ_FRAME_BUFFER_FNCS(ENTRY, NULLED, KEEP) NULLED(0) KEEP(1) NULLED(2)

#define VZ_URL_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                     \
  ENTRY(0, int, SI_GetURL, (VZ_Object*, EI_GetURLCallInfo*))                                                    \
  ENTRY(1, short, SI_OpenURLStream, (VZ_Object*, EI_URLStreamInfo*, unsigned short))                            \
  ENTRY(2, void, SI_LoadURLStreamBuffer, (VZ_Object*, unsigned short, EI_NetworkBufferInfo*))                   \
  ENTRY(3, int, SI_CancelURLStream, (VZ_Object*, unsigned short))                                               \
  KEEP(4)                                                                                           \
  ENTRY(5, int, SI_SeekURLStreamFLV, (VZ_Object*, unsigned short, unsigned int, EI_NetworkBufferInfo*))         \
  ENTRY(6, unsigned long, SI_FLVGetBytesLoaded, (VZ_Object*, unsigned short))

#define VZ_DATA_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                    \
  ENTRY(0, short, SI_SetPersistentData,                                                             \
        (VZ_Object*, const char*, const char*, const unsigned char*, unsigned long, unsigned long))             \
  ENTRY(1, short, SI_SetPersistentDataSync, (VZ_Object*, const char*, const char*, const unsigned char*, unsigned long)) \
  ENTRY(2, int, SI_GetPersistentDataSize, (VZ_Object*, const char*, const char*, unsigned long))                \
  ENTRY(3, short, SI_GetPersistentDataSizeSync, (VZ_Object*, const char*, const char*, unsigned long*))         \
  ENTRY(4, int, SI_GetPersistentData,                                                               \
        (VZ_Object*, const char*, const char*, unsigned char*, unsigned long, unsigned long))                   \
  ENTRY(5, short, SI_GetPersistentDataSync, (VZ_Object*, const char*, const char*, unsigned char*, unsigned long*)) \
  ENTRY(6, int, SI_GetMaxPersistentStorage, (VZ_Object*, const char*, unsigned long*))                          \
  ENTRY(7, void, SI_CancelSharedObjectRequest, (VZ_Object*, unsigned long))                                     \
  ENTRY(8, void*, SI_CreateSharedMemory, (VZ_Object*, const char*, const char*, unsigned long, unsigned long*)) \
  ENTRY(9, void, SI_DestroySharedMemory, (VZ_Object*, unsigned long))                                           \
  ENTRY(10, int, SI_LockSharedMemory, (VZ_Object*, unsigned long))                                              \
  ENTRY(11, int, SI_UnlockSharedMemory, (VZ_Object*, unsigned long))

#define VZ_KEY_INPUT_FNCS(ENTRY, NULLED, KEEP)                                                      \
  ENTRY(0, void, SI_GetInputText, (VZ_Object*, const EI_Text*, const EI_Text*, unsigned short, unsigned short)) \
  KEEP(1)                                                                                           \
  ENTRY(2, short, SI_IsKeyToggled, (VZ_Object*, EI_KeyCode))

#define VZ_INLINE_TEXT_ENTRY_FNCS(ENTRY, NULLED, KEEP)                                              \
  ENTRY(0, int, SI_EnableIME, (VZ_Object*, EI_TextField*))                                                      \
  ENTRY(1, int, SI_DisableIME, (VZ_Object*))                                                                  \
  KEEP(2)                                                                                           \
  ENTRY(3, void, SI_InvalidateIME, (VZ_Object*, short))

#define VZ_ERROR_NOTIFY_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, void, SI_NotifyError, (VZ_Object*, short))

#define VZ_MORVA_PLAYER_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                           \
  ENTRY(0, void, SI_Free, (VZ_Object*, void*))                                                                  \
  ENTRY(1, unsigned long, SI_GetMaxAvailablePlayerMemory, (VZ_Object*))                                       \
  ENTRY(2, void*, SI_Malloc, (VZ_Object*, unsigned short))                                                      \
  ENTRY(3, void, SI_UpdateFrameInterval, (VZ_Object*, unsigned long))                                           \
  ENTRY(4, int, SI_UpdateBackgroundRegion, (VZ_Object*, EI_Rect*, unsigned short))                              \
  ENTRY(5, void*, SI_ComputeStackBase, (VZ_Object*))

#define VZ_FONT_SOURCE_FNCS(ENTRY, NULLED, KEEP)                                                    \
  ENTRY(0, int, SI_NewFontSource, (VZ_Object*, EI_FontInfo*, EI_FontSource**))                                  \
  ENTRY(1, int, SI_PeekOTFontData, (VZ_Object*, EI_FontSource*, int, unsigned long, unsigned long, unsigned long*)) \
  ENTRY(2, int, SI_CopyOTFontData,                                                                  \
        (VZ_Object*, EI_FontSource*, int, unsigned long, unsigned long, unsigned long*, char*))                 \
  ENTRY(3, int, SI_StartFontAccess, (VZ_Object*, EI_FontSource*))                                               \
  ENTRY(4, int, SI_EndFontAccess, (VZ_Object*, EI_FontSource*))                                                 \
  ENTRY(5, int, SI_FreeFontSource, (VZ_Object*, EI_FontSource*))                                                \
  ENTRY(6, int, SI_FillFallbackFonts, (VZ_Object*, EI_FallbackFont*, unsigned long*))

#define VZ_IMAGE_FNCS(ENTRY, NULLED, KEEP)                                                          \
  ENTRY(0, short, SI_GetImageInfo, (VZ_Object*, unsigned long, const EI_ImageData*))                            \
  ENTRY(1, short, SI_CancelImageRequest, (VZ_Object*, unsigned long))

#define VZ_FLV_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, int, SI_FLVStatus, (VZ_Object*, short, const char*))

#define VZ_NATIVE_VIDEO_FNCS(ENTRY, NULLED, KEEP)                                                   \
  ENTRY(0, IVideoDecompressorInstance*, SI_NativeVideoCreateDecompressor, (VZ_Object*, void*, unsigned long))   \
  ENTRY(1, void, SI_NativeVideoDestroyDecompressor, (VZ_Object*, IVideoDecompressorInstance*))

#define VZ_EXTERNAL_API_FNCS(ENTRY, NULLED, KEEP)                                                   \
  ENTRY(0, int, SI_EvalJS, (VZ_Object*, const char*))                                                           \
  ENTRY(1, int, SI_DoMorvaCall, (VZ_Object*, const char*))                                                      \
  ENTRY(2, void*, SI_GetDomObjectId, (VZ_Object*, EI_AllocatorWrapper*))

// Tables of which the library writes nothing at all.
#define VZ_SVG_FNCS(ENTRY, NULLED, KEEP)
#define VZ_2D_HW_BLIT_FNCS(ENTRY, NULLED, KEEP)

// Every table: TABLE(record name, list macro, ISILibrary init operation).
#define VZ_ALL_TABLES(TABLE)                                                    \
  TABLE(SI_SoundControlFncs, VZ_SOUND_CONTROL_FNCS, initSoundControlFncs)        \
  TABLE(SI_FileAccessFncs, VZ_FILE_ACCESS_FNCS, initFileAccessFncs)              \
  TABLE(SI_TestAutomationFncs, VZ_TEST_AUTOMATION_FNCS, initTestAutomationFncs)  \
  TABLE(SI_CharacterEncodingFncs, VZ_CHARACTER_ENCODING_FNCS, initCharacterEncodingFncs) \
  TABLE(SI_TextRenderingFncs, VZ_TEXT_RENDERING_FNCS, initTextRenderingFncs)     \
  TABLE(SI_DeviceControlFncs, VZ_DEVICE_CONTROL_FNCS, initDeviceControlFncs)     \
  TABLE(SI_DebugFncs, VZ_DEBUG_FNCS, initDebugFncs)                              \
  TABLE(SI_SocketFncs, VZ_SOCKET_FNCS, initSocketFncs)                           \
  TABLE(SI_FrameBufferFncs, VZ_FRAME_BUFFER_FNCS, initFrameBufferFncs)           \
  TABLE(SI_SVGFncs, VZ_SVG_FNCS, initSVGFncs)                                    \
  TABLE(SI_URLAccessFncs, VZ_URL_ACCESS_FNCS, initURLAccessFncs)                 \
  TABLE(SI_DataAccessFncs, VZ_DATA_ACCESS_FNCS, initDataAccessFncs)              \
  TABLE(SI_KeyInputFncs, VZ_KEY_INPUT_FNCS, initKeyInputFncs)                    \
  TABLE(SI_InlineTextEntryFncs, VZ_INLINE_TEXT_ENTRY_FNCS, initInlineTextEntryFncs) \
  TABLE(SI_ErrorNotifyFncs, VZ_ERROR_NOTIFY_FNCS, initErrorNotifyFncs)           \
  TABLE(SI_MorvaPlayerControlFncs, VZ_MORVA_PLAYER_CONTROL_FNCS, initMorvaPlayerControlFncs) \
  TABLE(SI_2DHWBlitFncs, VZ_2D_HW_BLIT_FNCS, init2DHWBlitFncs)                   \
  TABLE(SI_FontSourceFncs, VZ_FONT_SOURCE_FNCS, initFontSourceFunctions)         \
  TABLE(SI_ImageFncs, VZ_IMAGE_FNCS, initImageFncs)                              \
  TABLE(SI_FLVFncs, VZ_FLV_FNCS, initFLVFncs)                                    \
  TABLE(SI_NativeVideoFncs, VZ_NATIVE_VIDEO_FNCS, initVideoDllFncs)              \
  TABLE(SI_ExternalAPIFncs, VZ_EXTERNAL_API_FNCS, initExternalAPIFncs)
