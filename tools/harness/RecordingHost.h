/*
 * Declares a scriptable host: public fields hold the answers, the overridden slots hand them to
 * the library, and private lists keep what was called. A test sets the fields, lets the library
 * run and then reads the lists through methods that return copies. Since the mutex covers the
 * lists alone, fields should be changed only while no other thread is calling in.
 */
#pragma once
// A host application for tests and vzhost: every answer is a field a test can
// set, and every slot call is recorded with its arguments.
#include <mutex>
#include <string>
#include <vector>

#include "vorazaduz/WMClientInterface.h"

namespace vzh {

class RecordingHost : public WMClientInterface {
 public:
  // Fills in soundLibraryPath; the other fields start with the values given below.
  RecordingHost();

  // Answers.
  VZ_Object* playerObject = nullptr;
  // Handed out as it is and never freed here, so the test keeps the memory alive and sets a stride
  // and size that fit it.
  void* frameBuffer = nullptr;
  int frameBufferStride = 0;
  int capabilityBit4 = 0;
  int capabilityBit5 = 0;
  int storageEnabled = 1;
  unsigned long storageTotalLimit = 1024 * 1024;
  // In bytes: 102400 for a name space, within a total of 1048576.
  unsigned long storageNameSpaceLimit = 100 * 1024;
  std::string soundLibraryPath;  // the built sound decoder library; empty: none
  std::string soundDeviceName = "vzhost";
  int enableIMEAnswer = 1;
  int disableIMEAnswer = 1;
  int keyToggledAnswer = 0;
  int classifyURLAnswer = 0;
  int screenWidth = 480, screenHeight = 320;
  int frameBufferWidth = 480, frameBufferHeight = 320;
  int stringEncoding = 0;  // 2: UTF-16
  unsigned long maxPlayerMemory = 8 * 1024 * 1024;
  // Not only an answer: setPeakPlayerMemory overwrites it.
  unsigned long peakPlayerMemory = 0;
  std::string language = "en";
  int secondsFromUTC = 0;
  int notifyVideoAnswer = 0;
  int notifyAudioAnswer = 0;
  bool echoLog = false;  // also print logMessage text to standard error

  // Every call as "name(arguments)", in order; `log` holds logMessage texts.
  std::vector<std::string> Calls() const;
  // logMessage texts appear only here, not in Calls().
  std::vector<std::string> LogMessages() const;
  // Takes the bare name, such as "quit", and adds the parenthesis itself.
  int CountCalls(const std::string& name) const;
  void ClearRecords();

  void logMessage(const char* text) override;
  VZ_Object* getPlayerObject() override;
  void* getFrameBuffer() override;
  int getFrameBufferStride() override;
  int hasCapabilityBit4() override;
  int hasCapabilityBit5() override;
  int isPersistentStorageEnabled() override;
  void getPersistentStorageLimits(unsigned long* totalLimit, unsigned long* nameSpaceLimit) override;
  const char* getSoundLibraryPath() override;
  const char* getSoundDeviceName() override;
  void getURL(EI_GetURLCallInfo* info) override;
  void getInputText(const EI_Text* a, const EI_Text* b, unsigned short c, unsigned short d) override;
  int enableIME(EI_TextField* field) override;
  int disableIME() override;
  void invalidateIME(short value) override;
  int isKeyToggled(EI_KeyCode key) override;
  void setSoundActive(int active) override;
  void notifyError(int code) override;
  void notifyErrorMessage(const char* message) override;
  void updateFrameInterval(unsigned long interval) override;
  void setSIInterface(SIInterface* si) override;
  SIInterface* getSIInterface() override;
  // The record shows that the call came, but neither the command nor its arguments.
  void doFsCommand(const EI_Text* command, const EI_Text* arguments) override;
  int classifyURL(const char* url) override;
  void setFullScreen(unsigned short on) override;
  void getScreenSize(int* width, int* height) override;
  void getFrameBufferSize(int* width, int* height) override;
  int getStringEncoding() override;
  void quit() override;
  unsigned long getMaxPlayerMemory() override;
  void setPeakPlayerMemory(unsigned long peak) override;
  unsigned long getPeakPlayerMemory() override;
  void notifyOutOfMemory() override;
  const char* getLanguage() override;
  int getSecondsFromUTC() override;
  int notifyVIDEO(const char* url) override;
  int notifyAUDIO(const char* url) override;

 private:
  void Record(const std::string& call);

  // Borrowed from whoever called setSIInterface; the host neither uses nor releases it.
  SIInterface* m_si = nullptr;
  mutable std::mutex m_lock;  // guards the records: the audio thread may log too
  std::vector<std::string> m_calls;
  std::vector<std::string> m_log;
};

}  // namespace vzh
