// The font-source entry points: the engine's own text engine reads the tables
// of the private font file through them.
#include <string>

#include "si/SIInterface.h"
#include "text/FontSource.h"
#include "util/PlatformFile.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

using namespace vz;

namespace {

const unsigned short kFallbackValue0 = 0;
const unsigned short kFallbackValue1 = 35;

// Opens the private font file for the source unless it is open; its size and
// kind are learnt whenever the file opens, so a source whose file appeared
// only after its creation reads it like any other.
bool OpenFontFile(EI_FontSource* source) {
  if (source->file != nullptr) return true;
  std::string path = vz::settings::Get("VZ_PLAYER_DATA_DIR") + "/font.otf";
  if (!PlatformFile::OpenFile(path.c_str(), 0, &source->file)) return false;
  long size = static_cast<PlatformFile*>(source->file)->GetFileSize();
  source->fileSize = size > 0 ? static_cast<uint32_t>(size) : 0;
  FontSourceInternalData header;
  read_header(&header, source, 0);
  source->collection = header.tableDirOffset != 0 ? 1 : 0;
  return true;
}

// Closes the source's file and deletes the source SI_NewFontSource made.
void FreeSource(EI_FontSource* source) {
  if (source->file != nullptr) static_cast<PlatformFile*>(source->file)->CloseFile();
  delete source;
}

}  // namespace

int SIInterface::SI_NewFontSource(VZ_Object* handle, EI_FontInfo* info, EI_FontSource** source) {
  if (source == nullptr) return 0;
  *source = nullptr;
  if (info == nullptr || info->name == nullptr || info->name->characters == nullptr) return 0;
  if (wstrcmp(static_cast<const unsigned short*>(info->name->characters), kPrivateFontFamily) != 0)
    return 0;
  // Handed to the engine, which gives it back through SI_FreeFontSource.
  auto* made = new EI_FontSource{{0, 1, 0, 0}, nullptr, 0, 0};
  if (OpenFontFile(made)) {
    FontSourceInternalData header;
    read_header(&header, made, 0);
    if (header.numFonts == 0) {
      FreeSource(made);
      return 0;
    }
  }
  // A source whose file is missing is still handed out; access retries the open.
  *source = made;
  return 1;
}

int SIInterface::SI_PeekOTFontData(VZ_Object* handle, EI_FontSource* source, int fontIndex,
                                   unsigned long tag, unsigned long offset, unsigned long* length) {
  return 0;  // the font is not held in memory; the engine copies instead
}

int SIInterface::SI_CopyOTFontData(VZ_Object* handle, EI_FontSource* source, int fontIndex,
                                   unsigned long tag, unsigned long offset, unsigned long* length,
                                   char* buffer) {
  return CopyFontData(source, fontIndex, tag, offset, length, buffer);
}

int SIInterface::SI_StartFontAccess(VZ_Object* handle, EI_FontSource* source) {
  if (source == nullptr) return 0;
  return OpenFontFile(source) ? 1 : 0;
}

int SIInterface::SI_EndFontAccess(VZ_Object* handle, EI_FontSource* source) {
  return 1;  // the file stays open until the source is freed
}

int SIInterface::SI_FreeFontSource(VZ_Object* handle, EI_FontSource* source) {
  if (source != nullptr) FreeSource(source);  // the engine's since SI_NewFontSource
  return 1;
}

int SIInterface::SI_FillFallbackFonts(VZ_Object* handle, EI_FallbackFont* list, unsigned long* count) {
  EI_FallbackFont* cursor = list;
  unsigned char emptyName[] = {0};
  addFont(cursor, kFallbackValue0, emptyName, const_cast<unsigned short*>(kPrivateFontFamily),
          kFallbackValue1);
  if (count != nullptr) *count = 1;
  return 1;
}
