#pragma once
// The engine's function tables, position by position: the one list from which
// the table records (SIFunctionTables.h), the entry-point declarations of
// SIInterface and the library's table filler are all derived.
//
// Each table is an X-macro taking three macros:
//   ENTRY(pos, result, name, (parameters), file)
//                a library entry point; the engine handle always comes first;
//                `file` is the source file that defines it
//   NULLED(pos)  a position the library writes as null
//   KEEP(pos)    a position the library never writes (the engine's own value stays)
#include "vorazaduz/Types.h"

#define VZ_SOUND_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                                                                                         \
  ENTRY(0, short, SI_CacheSound, (VZ_Object*, void*, unsigned long, unsigned long*), "src/sound/SoundEntries.cpp")                                         \
  ENTRY(1, void*, SI_CreateSoundDecompressor, (VZ_Object*, EI_StreamSoundInfo*, unsigned long), "src/sound/SoundEntries.cpp")                              \
  ENTRY(2, int, SI_CloseStreamSoundDevice, (VZ_Object*), "src/sound/SoundEntries.cpp")                                                                     \
  ENTRY(3, long, SI_DecompressSound, (VZ_Object*, void*, void*, unsigned long), "src/sound/SoundEntries.cpp")                                              \
  ENTRY(4, void, SI_DestroySoundDecompressor, (VZ_Object*, void*), "src/sound/SoundEntries.cpp")                                                           \
  ENTRY(5, void, SI_FreeCachedSound, (VZ_Object*, unsigned long), "src/sound/SoundEntries.cpp")                                                            \
  ENTRY(6, int, SI_OpenStreamSoundDevice, (VZ_Object*), "src/sound/SoundEntries.cpp")                                                                      \
  ENTRY(7, short, SI_PlaySound, (VZ_Object*, void*, unsigned long, unsigned long), "src/sound/SoundEntries.cpp")                                           \
  ENTRY(8, int, SI_PlayCachedSound, (VZ_Object*, unsigned long, unsigned long), "src/sound/SoundEntries.cpp")                                              \
  ENTRY(9, int, SI_PlayStreamSoundBuffer, (VZ_Object*, void*), "src/sound/SoundEntries.cpp")                                                               \
  ENTRY(10, void, SI_SetupSoundDecompressor, (VZ_Object*, void*, EI_StreamSoundDecompressorInfo*), "src/sound/SoundEntries.cpp")                           \
  ENTRY(11, int, SI_StopSound, (VZ_Object*), "src/sound/SoundEntries.cpp")                                                                                 \
  ENTRY(12, int, SI_PauseSound, (VZ_Object*), "src/sound/SoundEntries.cpp")                                                                                \
  ENTRY(13, int, SI_ResumeSound, (VZ_Object*), "src/sound/SoundEntries.cpp")

#define VZ_FILE_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                                                                           \
  ENTRY(0, int, SI_OpenFile, (VZ_Object*, const char*, EI_FileMode, void**), "src/device/FileAccessEntries.cpp")                                           \
  ENTRY(1, int, SI_CloseFile, (VZ_Object*, void*), "src/device/FileAccessEntries.cpp")                                                                     \
  ENTRY(2, long, SI_ReadFile, (VZ_Object*, void*, unsigned char*, unsigned long), "src/device/FileAccessEntries.cpp")                                      \
  ENTRY(3, long, SI_GetFileSize, (VZ_Object*, void*), "src/device/FileAccessEntries.cpp")                                                                  \
  ENTRY(4, short, SI_SeekFile, (VZ_Object*, void*, long, unsigned short), "src/device/FileAccessEntries.cpp")

#define VZ_TEST_AUTOMATION_FNCS(ENTRY, NULLED, KEEP)                                                                                                       \
  ENTRY(0, int, SI_WriteFile, (VZ_Object*, const char*, char*, int, const char*, EI_FileMode, int), "src/device/TestAutomationEntries.cpp")                \
  KEEP(1)                                                                                                                                                  \
  KEEP(2)                                                                                                                                                  \
  ENTRY(3, int, SI_GetAutomationConfigurationContent, (VZ_Object*, char**, int*, EI_ConfigurationFileType), "src/device/TestAutomationEntries.cpp")

#define VZ_CHARACTER_ENCODING_FNCS(ENTRY, NULLED, KEEP)                                                                                                    \
  ENTRY(0, int, SI_ConvertCStringToUTF16String, (VZ_Object*, const char*, unsigned int, EI_ReturnString*), "src/device/EncodingEntries.cpp")               \
  ENTRY(1, int, SI_ConvertUTF16StringToCString, (VZ_Object*, const unsigned short*, unsigned int, EI_ReturnString*), "src/device/EncodingEntries.cpp")

// The variant with the flag set nulls every entry but the three drawing and
// measuring ones; position 3 is never written.
#define VZ_TEXT_RENDERING_FNCS(ENTRY, NULLED, KEEP)                                                                                                        \
  NULLED(0)                                                                                                                                                \
  ENTRY(1, int, SI_CreateFont, (VZ_Object*, const EI_FontInfo*, void**), "src/text/TextEntries.cpp")                                                       \
  ENTRY(2, int, SI_DeviceTextOut, (VZ_Object*, unsigned short, const EI_Text*, EI_TextInfo*, void*, int, int), "src/text/TextEntries.cpp")                 \
  KEEP(3)                                                                                                                                                  \
  ENTRY(4, int, SI_DestroyFont, (VZ_Object*, void*), "src/text/TextEntries.cpp")                                                                           \
  NULLED(5)                                                                                                                                                \
  NULLED(6)                                                                                                                                                \
  NULLED(7)                                                                                                                                                \
  ENTRY(8, void, SI_GetFontMetrics, (VZ_Object*, unsigned short, short*, short*, unsigned short*), "src/text/TextEntries.cpp")                             \
  ENTRY(9, int, SI_GetTextWidth, (VZ_Object*, unsigned short, const EI_Text*, unsigned long*), "src/text/TextEntries.cpp")                                 \
  ENTRY(10, int, SI_SelectFont, (VZ_Object*, void*), "src/text/TextEntries.cpp")

#define VZ_DEVICE_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                                                                                        \
  ENTRY(0, int, SI_ConvertUTCToLocalTime, (VZ_Object*, const EI_LargeInteger*, EI_LargeInteger*), "src/device/DeviceControlEntries.cpp")                   \
  ENTRY(1, int, SI_ConvertLocalToUTCTime, (VZ_Object*, const EI_LargeInteger*, EI_LargeInteger*), "src/device/DeviceControlEntries.cpp")                   \
  ENTRY(2, int, SI_DoFsCommand, (VZ_Object*, const EI_Text*, const EI_Text*, EI_PlayerEventInfo*), "src/device/DeviceControlEntries.cpp")                  \
  ENTRY(3, int, SI_FormatDate, (VZ_Object*, const EI_LargeInteger*, unsigned long, EI_ReturnString*), "src/device/DeviceControlEntries.cpp")               \
  ENTRY(4, int, SI_FormatTimeOfDay, (VZ_Object*, const EI_LargeInteger*, unsigned long, EI_ReturnString*), "src/device/DeviceControlEntries.cpp")          \
  ENTRY(5, int, SI_GetBatteryLevel, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                                   \
  ENTRY(6, int, SI_GetDevice, (VZ_Object*, unsigned char*), "src/device/DeviceControlEntries.cpp")                                                         \
  ENTRY(7, int, SI_GetDeviceCapabilities, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                             \
  ENTRY(8, int, SI_GetDeviceID, (VZ_Object*, unsigned char*), "src/device/DeviceControlEntries.cpp")                                                       \
  ENTRY(9, int, SI_GetLanguage, (VZ_Object*, unsigned char*), "src/device/DeviceControlEntries.cpp")                                                       \
  KEEP(10)                                                                                                                                                 \
  KEEP(11)                                                                                                                                                 \
  ENTRY(12, int, SI_GetPlatform, (VZ_Object*, unsigned char*), "src/device/DeviceControlEntries.cpp")                                                      \
  ENTRY(13, int, SI_GetPowerSource, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                                   \
  ENTRY(14, int, SI_GetUTCTimeStamp, (VZ_Object*, EI_LargeInteger*), "src/device/DeviceControlEntries.cpp")                                                \
  ENTRY(15, int, SI_GetVolumeLevel, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                                   \
  ENTRY(16, int, SI_Launch, (VZ_Object*, unsigned short, const EI_Text**, EI_PlayerEventInfo*, short), "src/device/DeviceControlEntries.cpp")              \
  ENTRY(17, int, SI_Quit, (VZ_Object*, EI_PlayerEventInfo*), "src/device/DeviceControlEntries.cpp")                                                        \
  ENTRY(18, int, SI_ResetSoftkeys, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                                    \
  ENTRY(19, int, SI_GetNumberOfSoftkeys, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                              \
  ENTRY(20, int, SI_GetSoftkeyLocation, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                               \
  ENTRY(21, int, SI_SetFullScreen, (VZ_Object*, unsigned short), "src/device/DeviceControlEntries.cpp")                                                    \
  ENTRY(22, int, SI_SetSoftkeys, (VZ_Object*, unsigned short, const EI_Text**), "src/device/DeviceControlEntries.cpp")                                     \
  ENTRY(23, int, SI_StartVibrate, (VZ_Object*, unsigned short, unsigned short, unsigned short), "src/device/DeviceControlEntries.cpp")                     \
  ENTRY(24, int, SI_StopVibrate, (VZ_Object*), "src/device/DeviceControlEntries.cpp")                                                                      \
  ENTRY(25, int, SI_ExtendBacklightDuration, (VZ_Object*, unsigned short), "src/device/DeviceControlEntries.cpp")                                          \
  ENTRY(26, int, SI_GetScreenInfo, (VZ_Object*, unsigned short*, unsigned short*, unsigned short*), "src/device/DeviceControlEntries.cpp")                 \
  ENTRY(27, int, SI_GetNetworkInfo, (VZ_Object*, unsigned short, long*), "src/device/DeviceControlEntries.cpp")                                            \
  ENTRY(28, int, SI_GetNetworkInfoString, (VZ_Object*, unsigned short, EI_ReturnString*), "src/device/DeviceControlEntries.cpp")                           \
  ENTRY(29, int, SI_GetCallerInfo, (VZ_Object*, EI_ReturnString*, EI_ReturnString*), "src/device/DeviceControlEntries.cpp")

#define VZ_DEBUG_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, void, SI_Debug, (VZ_Object*, const char*, long), "src/device/DeviceInputEntries.cpp")

#define VZ_SOCKET_FNCS(ENTRY, NULLED, KEEP)                                                                                                                \
  ENTRY(0, short, SI_OpenSocket, (VZ_Object*, EI_SocketConnectionInfo*, const EI_PlayerEventInfo*), "src/socket/SocketEntries.cpp")                        \
  ENTRY(1, int, SI_CloseSocket, (VZ_Object*, unsigned long), "src/socket/SocketEntries.cpp")                                                               \
  ENTRY(2, short, SI_SocketSend, (VZ_Object*, unsigned long, EI_NetworkBufferInfo*), "src/socket/SocketEntries.cpp")

#define VZ_FRAME_BUFFER_FNCS(ENTRY, NULLED, KEEP) NULLED(0) KEEP(1) NULLED(2)

#define VZ_URL_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                                                                            \
  ENTRY(0, int, SI_GetURL, (VZ_Object*, EI_GetURLCallInfo*), "src/net/UrlAccessEntries.cpp")                                                               \
  ENTRY(1, short, SI_OpenURLStream, (VZ_Object*, EI_URLStreamInfo*, unsigned short), "src/net/UrlAccessEntries.cpp")                                       \
  ENTRY(2, void, SI_LoadURLStreamBuffer, (VZ_Object*, unsigned short, EI_NetworkBufferInfo*), "src/net/UrlAccessEntries.cpp")                              \
  ENTRY(3, int, SI_CancelURLStream, (VZ_Object*, unsigned short), "src/net/UrlAccessEntries.cpp")                                                          \
  KEEP(4)                                                                                                                                                  \
  ENTRY(5, int, SI_SeekURLStreamFLV, (VZ_Object*, unsigned short, unsigned int, EI_NetworkBufferInfo*), "src/net/UrlAccessEntries.cpp")                    \
  ENTRY(6, unsigned long, SI_FLVGetBytesLoaded, (VZ_Object*, unsigned short), "src/net/UrlAccessEntries.cpp")

#define VZ_DATA_ACCESS_FNCS(ENTRY, NULLED, KEEP)                                                                                                           \
  ENTRY(0, short, SI_SetPersistentData,                                                                                                                    \
        (VZ_Object*, const char*, const char*, const unsigned char*, unsigned long, unsigned long), "src/storage/StorageEntries.cpp")                      \
  ENTRY(1, short, SI_SetPersistentDataSync, (VZ_Object*, const char*, const char*, const unsigned char*, unsigned long), "src/storage/StorageEntries.cpp") \
  ENTRY(2, int, SI_GetPersistentDataSize, (VZ_Object*, const char*, const char*, unsigned long), "src/storage/StorageEntries.cpp")                         \
  ENTRY(3, short, SI_GetPersistentDataSizeSync, (VZ_Object*, const char*, const char*, unsigned long*), "src/storage/StorageEntries.cpp")                  \
  ENTRY(4, int, SI_GetPersistentData,                                                                                                                      \
        (VZ_Object*, const char*, const char*, unsigned char*, unsigned long, unsigned long), "src/storage/StorageEntries.cpp")                            \
  ENTRY(5, short, SI_GetPersistentDataSync, (VZ_Object*, const char*, const char*, unsigned char*, unsigned long*), "src/storage/StorageEntries.cpp")      \
  ENTRY(6, int, SI_GetMaxPersistentStorage, (VZ_Object*, const char*, unsigned long*), "src/storage/StorageEntries.cpp")                                   \
  ENTRY(7, void, SI_CancelSharedObjectRequest, (VZ_Object*, unsigned long), "src/storage/StorageEntries.cpp")                                              \
  ENTRY(8, void*, SI_CreateSharedMemory, (VZ_Object*, const char*, const char*, unsigned long, unsigned long*), "src/storage/StorageEntries.cpp")          \
  ENTRY(9, void, SI_DestroySharedMemory, (VZ_Object*, unsigned long), "src/storage/StorageEntries.cpp")                                                    \
  ENTRY(10, int, SI_LockSharedMemory, (VZ_Object*, unsigned long), "src/storage/StorageEntries.cpp")                                                       \
  ENTRY(11, int, SI_UnlockSharedMemory, (VZ_Object*, unsigned long), "src/storage/StorageEntries.cpp")

#define VZ_KEY_INPUT_FNCS(ENTRY, NULLED, KEEP)                                                                                                             \
  ENTRY(0, void, SI_GetInputText, (VZ_Object*, const EI_Text*, const EI_Text*, unsigned short, unsigned short), "src/device/DeviceInputEntries.cpp")       \
  KEEP(1)                                                                                                                                                  \
  ENTRY(2, short, SI_IsKeyToggled, (VZ_Object*, EI_KeyCode), "src/device/DeviceInputEntries.cpp")

#define VZ_INLINE_TEXT_ENTRY_FNCS(ENTRY, NULLED, KEEP)                                                                                                     \
  ENTRY(0, int, SI_EnableIME, (VZ_Object*, EI_TextField*), "src/device/DeviceInputEntries.cpp")                                                            \
  ENTRY(1, int, SI_DisableIME, (VZ_Object*), "src/device/DeviceInputEntries.cpp")                                                                          \
  KEEP(2)                                                                                                                                                  \
  ENTRY(3, void, SI_InvalidateIME, (VZ_Object*, short), "src/device/DeviceInputEntries.cpp")

#define VZ_ERROR_NOTIFY_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, void, SI_NotifyError, (VZ_Object*, short), "src/device/DeviceInputEntries.cpp")

#define VZ_MORVA_PLAYER_CONTROL_FNCS(ENTRY, NULLED, KEEP)                                                                                                  \
  ENTRY(0, void, SI_Free, (VZ_Object*, void*), "src/device/PlayerControlEntries.cpp")                                                                      \
  ENTRY(1, unsigned long, SI_GetMaxAvailablePlayerMemory, (VZ_Object*), "src/device/PlayerControlEntries.cpp")                                             \
  ENTRY(2, void*, SI_Malloc, (VZ_Object*, unsigned short), "src/device/PlayerControlEntries.cpp")                                                          \
  ENTRY(3, void, SI_UpdateFrameInterval, (VZ_Object*, unsigned long), "src/device/PlayerControlEntries.cpp")                                               \
  ENTRY(4, int, SI_UpdateBackgroundRegion, (VZ_Object*, EI_Rect*, unsigned short), "src/device/PlayerControlEntries.cpp")                                  \
  ENTRY(5, void*, SI_ComputeStackBase, (VZ_Object*), "src/device/PlayerControlEntries.cpp")

#define VZ_FONT_SOURCE_FNCS(ENTRY, NULLED, KEEP)                                                                                                           \
  ENTRY(0, int, SI_NewFontSource, (VZ_Object*, EI_FontInfo*, EI_FontSource**), "src/text/FontSourceEntries.cpp")                                           \
  ENTRY(1, int, SI_PeekOTFontData, (VZ_Object*, EI_FontSource*, int, unsigned long, unsigned long, unsigned long*), "src/text/FontSourceEntries.cpp")      \
  ENTRY(2, int, SI_CopyOTFontData,                                                                                                                         \
        (VZ_Object*, EI_FontSource*, int, unsigned long, unsigned long, unsigned long*, char*), "src/text/FontSourceEntries.cpp")                          \
  ENTRY(3, int, SI_StartFontAccess, (VZ_Object*, EI_FontSource*), "src/text/FontSourceEntries.cpp")                                                        \
  ENTRY(4, int, SI_EndFontAccess, (VZ_Object*, EI_FontSource*), "src/text/FontSourceEntries.cpp")                                                          \
  ENTRY(5, int, SI_FreeFontSource, (VZ_Object*, EI_FontSource*), "src/text/FontSourceEntries.cpp")                                                         \
  ENTRY(6, int, SI_FillFallbackFonts, (VZ_Object*, EI_FallbackFont*, unsigned long*), "src/text/FontSourceEntries.cpp")

#define VZ_IMAGE_FNCS(ENTRY, NULLED, KEEP)                                                                                                                 \
  ENTRY(0, short, SI_GetImageInfo, (VZ_Object*, unsigned long, const EI_ImageData*), "src/image/ImageEntries.cpp")                                         \
  ENTRY(1, short, SI_CancelImageRequest, (VZ_Object*, unsigned long), "src/image/ImageEntries.cpp")

#define VZ_FLV_FNCS(ENTRY, NULLED, KEEP) ENTRY(0, int, SI_FLVStatus, (VZ_Object*, short, const char*), "src/video/VideoEntries.cpp")

#define VZ_NATIVE_VIDEO_FNCS(ENTRY, NULLED, KEEP)                                                                                                          \
  ENTRY(0, IVideoDecompressorInstance*, SI_NativeVideoCreateDecompressor, (VZ_Object*, void*, unsigned long), "src/video/VideoEntries.cpp")                \
  ENTRY(1, void, SI_NativeVideoDestroyDecompressor, (VZ_Object*, IVideoDecompressorInstance*), "src/video/VideoEntries.cpp")

#define VZ_EXTERNAL_API_FNCS(ENTRY, NULLED, KEEP)                                                                                                          \
  ENTRY(0, int, SI_EvalJS, (VZ_Object*, const char*), "src/device/DeviceInputEntries.cpp")                                                                 \
  ENTRY(1, int, SI_DoMorvaCall, (VZ_Object*, const char*), "src/device/DeviceInputEntries.cpp")                                                            \
  ENTRY(2, void*, SI_GetDomObjectId, (VZ_Object*, EI_AllocatorWrapper*), "src/device/DeviceInputEntries.cpp")

// Tables of which the library writes nothing at all.
#define VZ_SVG_FNCS(ENTRY, NULLED, KEEP)
#define VZ_2D_HW_BLIT_FNCS(ENTRY, NULLED, KEEP)

// Every table: TABLE(record name, list macro, ISILibrary init operation).
#define VZ_ALL_TABLES(TABLE)                                                                                                                               \
  TABLE(SI_SoundControlFncs, VZ_SOUND_CONTROL_FNCS, initSoundControlFncs)                                                                                  \
  TABLE(SI_FileAccessFncs, VZ_FILE_ACCESS_FNCS, initFileAccessFncs)                                                                                        \
  TABLE(SI_TestAutomationFncs, VZ_TEST_AUTOMATION_FNCS, initTestAutomationFncs)                                                                            \
  TABLE(SI_CharacterEncodingFncs, VZ_CHARACTER_ENCODING_FNCS, initCharacterEncodingFncs)                                                                   \
  TABLE(SI_TextRenderingFncs, VZ_TEXT_RENDERING_FNCS, initTextRenderingFncs)                                                                               \
  TABLE(SI_DeviceControlFncs, VZ_DEVICE_CONTROL_FNCS, initDeviceControlFncs)                                                                               \
  TABLE(SI_DebugFncs, VZ_DEBUG_FNCS, initDebugFncs)                                                                                                        \
  TABLE(SI_SocketFncs, VZ_SOCKET_FNCS, initSocketFncs)                                                                                                     \
  TABLE(SI_FrameBufferFncs, VZ_FRAME_BUFFER_FNCS, initFrameBufferFncs)                                                                                     \
  TABLE(SI_SVGFncs, VZ_SVG_FNCS, initSVGFncs)                                                                                                              \
  TABLE(SI_URLAccessFncs, VZ_URL_ACCESS_FNCS, initURLAccessFncs)                                                                                           \
  TABLE(SI_DataAccessFncs, VZ_DATA_ACCESS_FNCS, initDataAccessFncs)                                                                                        \
  TABLE(SI_KeyInputFncs, VZ_KEY_INPUT_FNCS, initKeyInputFncs)                                                                                              \
  TABLE(SI_InlineTextEntryFncs, VZ_INLINE_TEXT_ENTRY_FNCS, initInlineTextEntryFncs)                                                                        \
  TABLE(SI_ErrorNotifyFncs, VZ_ERROR_NOTIFY_FNCS, initErrorNotifyFncs)                                                                                     \
  TABLE(SI_MorvaPlayerControlFncs, VZ_MORVA_PLAYER_CONTROL_FNCS, initMorvaPlayerControlFncs)                                                               \
  TABLE(SI_2DHWBlitFncs, VZ_2D_HW_BLIT_FNCS, init2DHWBlitFncs)                                                                                             \
  TABLE(SI_FontSourceFncs, VZ_FONT_SOURCE_FNCS, initFontSourceFunctions)                                                                                   \
  TABLE(SI_ImageFncs, VZ_IMAGE_FNCS, initImageFncs)                                                                                                        \
  TABLE(SI_FLVFncs, VZ_FLV_FNCS, initFLVFncs)                                                                                                              \
  TABLE(SI_NativeVideoFncs, VZ_NATIVE_VIDEO_FNCS, initVideoDllFncs)                                                                                        \
  TABLE(SI_ExternalAPIFncs, VZ_EXTERNAL_API_FNCS, initExternalAPIFncs)
