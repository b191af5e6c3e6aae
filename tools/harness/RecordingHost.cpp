/*
 * Answers the library's questions to its host from public fields and keeps a text record of the
 * calls. A typical slot records its name and simple arguments, then returns the field a test has
 * set; slots without an answer only record. Log texts go to a list of their own. Both lists are
 * guarded by m_lock, whereas the answer fields are read without it.
 */
#include "harness/RecordingHost.h"

#include <cstdio>

#include "harness/SoundFixtures.h"

namespace vzh {

namespace {
// Lets a null string show up in the records as "(null)", since std::string cannot be built from
// null.
std::string Str(const char* s) { return s != nullptr ? std::string(s) : std::string("(null)"); }
}  // namespace

// The path is only a starting value; a test may replace or empty it before the library asks.
RecordingHost::RecordingHost() : soundLibraryPath(SoundDecoderLibraryPath()) {}

// Takes the lock itself, and m_lock is not recursive, so it must not be called with the lock held.
void RecordingHost::Record(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(call);
}

std::vector<std::string> RecordingHost::Calls() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

// Gives a copy taken under the lock, which later messages do not change.
std::vector<std::string> RecordingHost::LogMessages() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_log;
}

int RecordingHost::CountCalls(const std::string& name) const {
  std::lock_guard<std::mutex> hold(m_lock);
  int n = 0;
  // Matching the name with its parenthesis keeps longer names out: "notifyError" does not count
  // notifyErrorMessage(...). An entry shorter than the name simply fails to match.
  for (const std::string& c : m_calls)
    if (c.compare(0, name.size() + 1, name + "(") == 0) ++n;
  return n;
}

// Empties both lists under one lock, so no other thread sees one cleared and the other not. The
// answer fields keep their values.
void RecordingHost::ClearRecords() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.clear();
  m_log.clear();
}

void RecordingHost::logMessage(const char* text) {
  // Echoing happens before the lock is taken, so slow output does not hold up other threads. fputs
  // adds no newline, and a null text is stored but not printed.
  if (echoLog && text != nullptr) std::fputs(text, stderr);
  std::lock_guard<std::mutex> hold(m_lock);
  m_log.push_back(Str(text));
}

VZ_Object* RecordingHost::getPlayerObject() {
  Record("getPlayerObject()");
  return playerObject;
}
void* RecordingHost::getFrameBuffer() {
  Record("getFrameBuffer()");
  return frameBuffer;
}
int RecordingHost::getFrameBufferStride() {
  Record("getFrameBufferStride()");
  return frameBufferStride;
}
int RecordingHost::hasCapabilityBit4() {
  Record("hasCapabilityBit4()");
  return capabilityBit4;
}
int RecordingHost::hasCapabilityBit5() {
  Record("hasCapabilityBit5()");
  return capabilityBit5;
}
int RecordingHost::isPersistentStorageEnabled() {
  Record("isPersistentStorageEnabled()");
  return storageEnabled;
}
void RecordingHost::getPersistentStorageLimits(unsigned long* totalLimit,
                                               unsigned long* nameSpaceLimit) {
  Record("getPersistentStorageLimits()");
  // Each output pointer is tested on its own, so a caller may ask for just one limit.
  if (totalLimit != nullptr) *totalLimit = storageTotalLimit;
  if (nameSpaceLimit != nullptr) *nameSpaceLimit = storageNameSpaceLimit;
}
const char* RecordingHost::getSoundLibraryPath() {
  Record("getSoundLibraryPath()");
  // An empty path is reported as null. Otherwise the pointer leads into the field and is good only
  // until the field is changed or the host is destroyed.
  return soundLibraryPath.empty() ? nullptr : soundLibraryPath.c_str();
}
const char* RecordingHost::getSoundDeviceName() {
  Record("getSoundDeviceName()");
  // Unlike the library path, an empty name is returned as an empty string, not as null.
  return soundDeviceName.c_str();
}
void RecordingHost::getURL(EI_GetURLCallInfo* info) { Record("getURL()"); }
// Only the two numbers are recorded; the text arguments are not looked at.
void RecordingHost::getInputText(const EI_Text*, const EI_Text*, unsigned short c,
                                 unsigned short d) {
  Record("getInputText(" + std::to_string(c) + "," + std::to_string(d) + ")");
}
int RecordingHost::enableIME(EI_TextField*) {
  Record("enableIME()");
  return enableIMEAnswer;
}
int RecordingHost::disableIME() {
  Record("disableIME()");
  return disableIMEAnswer;
}
void RecordingHost::invalidateIME(short value) {
  Record("invalidateIME(" + std::to_string(value) + ")");
}
int RecordingHost::isKeyToggled(EI_KeyCode key) {
  Record("isKeyToggled(" + std::to_string(key) + ")");
  return keyToggledAnswer;
}
void RecordingHost::setSoundActive(int active) {
  Record("setSoundActive(" + std::to_string(active) + ")");
}
void RecordingHost::notifyError(int code) { Record("notifyError(" + std::to_string(code) + ")"); }
void RecordingHost::notifyErrorMessage(const char* message) {
  Record("notifyErrorMessage(" + Str(message) + ")");
}
void RecordingHost::updateFrameInterval(unsigned long interval) {
  Record("updateFrameInterval(" + std::to_string(interval) + ")");
}
void RecordingHost::setSIInterface(SIInterface* si) {
  Record("setSIInterface()");
  // Just keeps the pointer for getSIInterface; a later call replaces it.
  m_si = si;
}
// Leaves no entry in the records, unlike the setter.
SIInterface* RecordingHost::getSIInterface() { return m_si; }
void RecordingHost::doFsCommand(const EI_Text*, const EI_Text*) { Record("doFsCommand()"); }
int RecordingHost::classifyURL(const char* url) {
  Record("classifyURL(" + Str(url) + ")");
  return classifyURLAnswer;
}
void RecordingHost::setFullScreen(unsigned short on) {
  Record("setFullScreen(" + std::to_string(on) + ")");
}
void RecordingHost::getScreenSize(int* width, int* height) {
  Record("getScreenSize()");
  // As with the storage limits, a null pointer skips that value.
  if (width != nullptr) *width = screenWidth;
  if (height != nullptr) *height = screenHeight;
}
void RecordingHost::getFrameBufferSize(int* width, int* height) {
  Record("getFrameBufferSize()");
  if (width != nullptr) *width = frameBufferWidth;
  if (height != nullptr) *height = frameBufferHeight;
}
int RecordingHost::getStringEncoding() {
  Record("getStringEncoding()");
  return stringEncoding;
}
void RecordingHost::quit() { Record("quit()"); }
unsigned long RecordingHost::getMaxPlayerMemory() {
  Record("getMaxPlayerMemory()");
  return maxPlayerMemory;
}
void RecordingHost::setPeakPlayerMemory(unsigned long peak) {
  Record("setPeakPlayerMemory(" + std::to_string(peak) + ")");
  // The latest value wins even when it is lower: after 500 and then 300, getPeakPlayerMemory gives
  // 300.
  peakPlayerMemory = peak;
}
unsigned long RecordingHost::getPeakPlayerMemory() {
  Record("getPeakPlayerMemory()");
  return peakPlayerMemory;
}
void RecordingHost::notifyOutOfMemory() { Record("notifyOutOfMemory()"); }
const char* RecordingHost::getLanguage() {
  Record("getLanguage()");
  return language.c_str();
}
int RecordingHost::getSecondsFromUTC() {
  Record("getSecondsFromUTC()");
  return secondsFromUTC;
}
int RecordingHost::notifyVIDEO(const char* url) {
  // The URL is written into the record as text at once, so it can be checked after the caller's
  // string is gone.
  Record("notifyVIDEO(" + Str(url) + ")");
  return notifyVideoAnswer;
}
int RecordingHost::notifyAUDIO(const char* url) {
  Record("notifyAUDIO(" + Str(url) + ")");
  return notifyAudioAnswer;
}

}  // namespace vzh
