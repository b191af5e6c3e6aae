#pragma once
// A recording host behind an engine handle, and an engine result record that
// keeps what the library hands it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/RecordingHost.h"
#include "si/SIInterface.h"
#include "vorazaduz/TextRecord.h"

namespace vzdev {

// An EI_ReturnString whose setters keep the text they receive; Out() is the
// record to hand to the library.
struct CapturedString {
  struct Record {
    EI_ReturnString base;
    CapturedString* owner;
  } record{{Set8, Set16}, this};
  int calls8 = 0;
  int calls16 = 0;
  std::string text8;
  std::vector<unsigned short> text16;  // without the terminating zero

  CapturedString() = default;
  CapturedString(const CapturedString&) = delete;
  CapturedString& operator=(const CapturedString&) = delete;
  EI_ReturnString* Out() { return &record.base; }

  static void Set8(EI_ReturnString* self, const char* text) {
    CapturedString* me = reinterpret_cast<Record*>(self)->owner;
    ++me->calls8;
    me->text8 = text;
  }
  static void Set16(EI_ReturnString* self, const unsigned short* text) {
    CapturedString* me = reinterpret_cast<Record*>(self)->owner;
    ++me->calls16;
    me->text16.clear();
    while (*text != 0) me->text16.push_back(*text++);
  }
};

inline std::vector<unsigned short> Widened(const std::string& text) {
  return std::vector<unsigned short>(text.begin(), text.end());
}

class DeviceTest : public ::testing::Test {
 protected:
  vzh::RecordingHost host;
  VZ_Object handle{nullptr, &host};
  VZ_Object noHost{nullptr, nullptr};
};

}  // namespace vzdev
