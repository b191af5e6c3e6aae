#pragma once
// The interface object: one per library object. Its static member functions
// are every entry point of the engine's tables; each is defined beside its
// subsystem (src/<subsystem>/...Entries.cpp). Its instance owns the
// asynchronous subsystems and binds them to the host.
#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/SIEntries.h"
#include "vorazaduz/WMClientInterface.h"

class UnixFont;
class SoundObject;
class StreamObject;
class PersistentStorageHandler;
class ImageDecoder;
class SocketHandler;

// An entry point whose subsystem is not part of this build stays undefined;
// weak declarations let the table filler see it as null instead of failing
// to link.
#define VZ_DECLARE_ENTRY(pos, result, name, params) __attribute__((weak)) static result name params;
#define VZ_NO_ENTRY(pos)
#define VZ_DECLARE_TABLE_ENTRIES(record, list, init) list(VZ_DECLARE_ENTRY, VZ_NO_ENTRY, VZ_NO_ENTRY)

class SIInterface {
 public:
  SIInterface();
  ~SIInterface();
  SIInterface(const SIInterface&) = delete;
  SIInterface& operator=(const SIInterface&) = delete;

  void initialize(WMClientInterface* host);
  void initSoundObject(int rateCode, int channels);
  void release();
  void cleanup();
  PersistentStorageHandler* getPersistentStorageHandler();
  int deletePersistentObjects();
  void registerWithTimer(GenTimer* timer);
  void unRegisterWithTimer(GenTimer* timer);
  void updateSoundInfo(int value, unsigned long* info);

  // The interface object behind an engine handle: the handle's host, then the
  // host's registered object. Null when either is missing.
  static WMClientInterface* HostOf(VZ_Object* handle);
  static SIInterface* From(VZ_Object* handle);

  VZ_ALL_TABLES(VZ_DECLARE_TABLE_ENTRIES)

  // Text drawing hooks of the porting interface that no table installs; they
  // do nothing (src/text/TextEntries.cpp).
  static void SI_BeginTextDraw(VZ_Object* handle);
  static void SI_EndTextDraw(VZ_Object* handle);
  static void SelectSingleFont(WMClientInterface* host, int font);

  UnixFont* m_selectedFont;  // not owned: fonts belong to the engine's font handles
  SoundObject* m_soundObject;
  StreamObject* m_streamObject;
  PersistentStorageHandler* m_storageHandler;
  WMClientInterface* m_host;  // not owned
  ImageDecoder* m_imageDecoder;
  SocketHandler* m_socketHandler;

  // Process-wide, shared by every instance.
  static int secDiffFromUTC;  // local time minus UTC, seconds
  static void* m_SharedMemory;
  static unsigned int m_ShmRefCnt;
  static int m_fontCount;
  static UnixFont* m_fontFallback;
};

#undef VZ_DECLARE_TABLE_ENTRIES
#undef VZ_NO_ENTRY
#undef VZ_DECLARE_ENTRY
