#pragma once
// The font interface that the text functions draw and measure through.
#include "util/MorvaString.h"
#include "vorazaduz/Text.h"

namespace vz {

// Blends one glyph's 8-bit coverage (rows top to bottom, `width` bytes apart)
// whose top-left corner lies at (left, top) relative to the run's origin.
// Returns false to stop drawing the rest of the run.
typedef bool (*TextBlitFunc)(WMClientInterface* client, EI_TextInfo* info,
                             unsigned char* coverage, int left, int top, int width, int rows,
                             void* dest, int destWidth, int destHeight);

class UnixFont {
 public:
  explicit UnixFont(const char* name) : m_name(name) {}
  virtual ~UnixFont() {}
  UnixFont(const UnixFont&) = delete;
  UnixFont& operator=(const UnixFont&) = delete;

  // Lays out a run and returns its advance width in whole pixels.
  virtual int Layout(const unsigned short* text, int length, int pointSize, int angle) = 0;
  virtual int Layout(const unsigned char* text, int length, int pointSize, int angle) = 0;
  // Draws the run of the last layout glyph by glyph through `blit`.
  virtual void Draw(TextBlitFunc blit, WMClientInterface* client, EI_TextInfo* info, void* dest,
                    int destWidth, int destHeight) = 0;
  virtual void Metrics(int pointSize, int& ascent, int& descent, int& halfMaxAdvance) = 0;
  virtual int Flush() = 0;

  SI_MorvaString m_name;  // the font file the object was made from
};

}  // namespace vz
