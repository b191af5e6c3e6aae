#pragma once
// The interface object: one per library object. Its static member functions
// are every entry point of the engine's tables; each is defined beside its
// subsystem (src/<subsystem>/...Entries.cpp). Its instance owns the
// asynchronous subsystems and binds them to the host. Hosts name it (their
// getSIInterface slot), so it stays outside the library's namespace.
#include <memory>

#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/SIEntries.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {
class UnixFont;
class SoundObject;
class StreamObject;
class PersistentStorageHandler;
class ImageDecoder;
class SocketHandler;
}  // namespace vz

// An entry point whose subsystem is not part of this build stays undefined;
// weak declarations let the table filler see it as null instead of failing
// to link.
#define VZ_DECLARE_ENTRY(pos, result, name, params, file) __attribute__((weak)) static result name params;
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
  vz::PersistentStorageHandler* getPersistentStorageHandler();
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

  // The subsystems this object owns: null before initialize (initSoundObject
  // for the sound object, first use for the storage handler) and after release.
  vz::SoundObject* soundObject() const { return m_soundObject.get(); }
  vz::StreamObject* streamObject() const { return m_streamObject.get(); }
  vz::PersistentStorageHandler* storageHandler() const { return m_storageHandler.get(); }
  vz::ImageDecoder* imageDecoder() const { return m_imageDecoder.get(); }
  vz::SocketHandler* socketHandler() const { return m_socketHandler.get(); }

  vz::UnixFont* m_selectedFont;  // not owned: fonts belong to the engine's font handles
  WMClientInterface* m_host;     // not owned

  // Process-wide, shared by every instance.
  static int secDiffFromUTC;  // local time minus UTC, seconds
  static void* m_SharedMemory;
  static unsigned int m_ShmRefCnt;
  static int m_fontCount;
  static vz::UnixFont* m_fontFallback;

 private:
  // A registry released inside its own tick is retired, not deleted
  // (StreamObject::Destroy).
  struct StreamRegistryRelease {
    void operator()(vz::StreamObject* registry) const;
  };

  std::unique_ptr<vz::SoundObject> m_soundObject;
  std::unique_ptr<vz::StreamObject, StreamRegistryRelease> m_streamObject;
  std::unique_ptr<vz::PersistentStorageHandler> m_storageHandler;
  std::unique_ptr<vz::ImageDecoder> m_imageDecoder;
  std::unique_ptr<vz::SocketHandler> m_socketHandler;
};

#undef VZ_DECLARE_TABLE_ENTRIES
#undef VZ_NO_ENTRY
#undef VZ_DECLARE_ENTRY
