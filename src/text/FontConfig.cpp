/*
 * Answers every lookup with null whatever the arguments, so callers must be ready for no font;
 * FindFont only forwards to Find.
 */
#include "text/FontConfig.h"

namespace vz {

UnixFont* FontConfig::Find(const char* name) { return nullptr; }

UnixFont* FontConfig::FindFont(const char* name) { return Find(name); }

UnixFont* FontConfig::FindAnyScalableFont() { return nullptr; }

UnixFont* FontConfig::FindFamily(const char* family) { return nullptr; }

UnixFont* FontConfig::FindFamilyForLang(const char* family, const char* lang) { return nullptr; }

UnixFont* FontConfig::FindFontForLang(const char* name, const char* lang) { return nullptr; }

}  // namespace vz
