#pragma once

namespace vz {
// Font lookup by family and language. No font configuration exists on the
// device, so every finder answers "none"; the text functions choose system
// font files by name instead.
class UnixFont;

class FontConfig {
 public:
  FontConfig() {}
  ~FontConfig() {}

  UnixFont* Find(const char* name);
  UnixFont* FindFont(const char* name);
  UnixFont* FindAnyScalableFont();
  UnixFont* FindFamily(const char* family);
  UnixFont* FindFamilyForLang(const char* family, const char* lang);
  UnixFont* FindFontForLang(const char* name, const char* lang);
};

}  // namespace vz
