#pragma once
// An engine result record (EI_ReturnString) that keeps what the library hands
// it, in either form.
#include <string>
#include <vector>

#include "vorazaduz/Types.h"

namespace vzh {

class CapturedString {
 public:
  CapturedString() = default;
  CapturedString(const CapturedString&) = delete;
  CapturedString& operator=(const CapturedString&) = delete;

  // The record to hand to the library.
  EI_ReturnString* Out() { return &m_record.base; }

  int calls8 = 0;
  int calls16 = 0;
  std::string text8;
  std::vector<unsigned short> text16;  // without the terminating zero

  // Whichever form arrived last, with UTF-16 units narrowed for display.
  std::string Shown() const {
    if (calls16 == 0) return text8;
    std::string shown;
    for (unsigned short unit : text16) shown += unit < 0x80 ? static_cast<char>(unit) : '?';
    return shown;
  }

 private:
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

  struct Record {
    EI_ReturnString base;
    CapturedString* owner;
  } m_record{{Set8, Set16}, this};
};

inline std::vector<unsigned short> Widened(const std::string& text) {
  return std::vector<unsigned short>(text.begin(), text.end());
}

}  // namespace vzh
