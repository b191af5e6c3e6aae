// libFuzzer target: device text as the engine draws it. The input chooses the
// point size, angle, origin, clip rectangle, colour, destination (a caller's
// buffer of the exact size the text functions may touch, or the host's frame
// buffer) and the run itself, UTF-16 or 8-bit. Runs go to a real sans face,
// or wholly to a real fallback face when they need it. No pixel outside the
// clip rectangle may change, and no byte outside the destination; a second
// draw, from cached glyphs, gives the pixels of the first.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "si/SIInterface.h"
#include "vorazaduz/Text.h"
#include "vorazaduz/WMClientInterface.h"

using namespace vz;

namespace {

namespace fs = std::filesystem;

class FrameHost : public WMClientInterface {
 public:
  void* getFrameBuffer() override { return frame; }
  int getFrameBufferStride() override { return stride; }
  void getFrameBufferSize(int* w, int* h) override {
    *w = width;
    *h = height;
  }
  void setSIInterface(SIInterface* si) override { m_si = si; }
  SIInterface* getSIInterface() override { return m_si; }

  void* frame = nullptr;
  int stride = 0, width = 0, height = 0;

 private:
  SIInterface* m_si = nullptr;
};

FrameHost* host = nullptr;
SIInterface* si = nullptr;
VZ_Object handle{nullptr, nullptr};
fs::path fontFolder;
bool ready = false;  // a sans face was found and selected

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads the input front to back; past its end every value is 0.
struct Reader {
  const uint8_t* at;
  size_t left;
  unsigned Byte() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  unsigned U16() { return Byte() | Byte() << 8; }
  int S16() { return static_cast<int16_t>(U16()); }
};

// Stays small enough that a rotated glyph never dwarfs the canvas by much:
// the run's speed, not its correctness, depends on it.
const unsigned kMaxSize = 200;
const int kMaxRun = 24;
const uint16_t kBackground = 0x5AA5;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::path corpus = fs::path(VZ_SHARED_CORPUS_DIR) / "fonts";
  std::error_code error;
  if (!fs::exists(corpus / "DejaVuSans.ttf", error)) return 0;  // nothing to draw with
  std::string pattern = (fs::temp_directory_path() / "vz-fuzz-text-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  fontFolder = pattern;
  fs::create_symlink(corpus / "DejaVuSans.ttf", fontFolder / "DroidSans.ttf", error);
  if (error) std::abort();
  fs::create_symlink(corpus / "wqy-zenhei.ttc", fontFolder / "DroidSansFallback.ttf", error);
  setenv("VZ_SYSTEM_FONTS", fontFolder.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(fontFolder, ignored);
  });
  host = new FrameHost;
  si = new SIInterface;
  host->setSIInterface(si);
  handle = VZ_Object{nullptr, host};
  const unsigned short name[] = {'s', 'a', 'n', 's'};
  EI_Text nameText{name, 2, 0, 4};
  EI_FontInfo info{&nameText, 0, 0, 0};
  void* font = nullptr;
  ready = SIInterface::SI_CreateFont(&handle, &info, &font) == 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (!ready) return 0;
  Reader in{bytes, size};
  unsigned short pointSize = static_cast<unsigned short>(in.U16() % (kMaxSize + 1));
  EI_TextInfo info{};
  info.angle = static_cast<int16_t>(in.S16());
  info.originX = static_cast<int16_t>(in.S16() % 200);
  info.originY = static_cast<int16_t>(in.S16() % 200);
  info.clipXMin = static_cast<int16_t>(in.S16() % 100);
  info.clipXMax = static_cast<int16_t>(in.S16() % 100);
  info.clipYMin = static_cast<int16_t>(in.S16() % 100);
  info.clipYMax = static_cast<int16_t>(in.S16() % 100);
  info.red = static_cast<uint8_t>(in.Byte());
  info.green = static_cast<uint8_t>(in.Byte());
  info.blue = static_cast<uint8_t>(in.Byte());
  int width = 1 + static_cast<int>(in.Byte() % 64);
  int height = 1 + static_cast<int>(in.Byte() % 64);
  unsigned mode = in.Byte();
  bool utf16 = (mode & 1) != 0, intoFrame = (mode & 2) != 0;

  std::vector<unsigned short> units;
  std::vector<unsigned char> latin;
  while (in.left > 0 && static_cast<int>(units.size() + latin.size()) < kMaxRun) {
    if (utf16)
      units.push_back(static_cast<unsigned short>(in.U16()));
    else
      latin.push_back(static_cast<unsigned char>(in.Byte()));
  }
  EI_Text text = utf16 ? EI_Text{units.data(), 2, 0, static_cast<int32_t>(units.size())}
                       : EI_Text{latin.data(), 0, 0, static_cast<int32_t>(latin.size())};

  // A caller's rows are rounded up to four bytes; the host's frame buffer
  // gets a stride of its own. The last row ends right after its last pixel.
  int stride = intoFrame ? 2 * width + 2 * static_cast<int>(mode >> 4) : (2 * width + 3) & ~3;
  size_t bytesUsed = static_cast<size_t>(stride) * (height - 1) + 2 * static_cast<size_t>(width);
  std::vector<uint16_t> pixels(bytesUsed / 2, kBackground);
  host->frame = intoFrame ? pixels.data() : nullptr;
  host->stride = stride;
  host->width = width;
  host->height = height;

  unsigned long measured = 0;
  Check(SIInterface::SI_GetTextWidth(&handle, pointSize, &text, &measured) == 1);
  short ascent = 0, descent = 0;
  unsigned short half = 0;
  SIInterface::SI_GetFontMetrics(&handle, pointSize, &ascent, &descent, &half);
  Check(SIInterface::SI_DeviceTextOut(&handle, pointSize, &text, &info,
                                      intoFrame ? nullptr : pixels.data(), width, height) == 1);
  // Drawn again, every glyph now comes from the rendered-glyph cache: the
  // pixels must be those of the first draw, whose new glyphs were rendered.
  std::vector<uint16_t> first = pixels;
  std::fill(pixels.begin(), pixels.end(), kBackground);
  Check(SIInterface::SI_DeviceTextOut(&handle, pointSize, &text, &info,
                                      intoFrame ? nullptr : pixels.data(), width, height) == 1);
  Check(pixels == first);

  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool inClip = x >= info.clipXMin && x < info.clipXMax && y >= info.clipYMin && y < info.clipYMax;
      if (!inClip) Check(pixels[static_cast<size_t>(y) * (stride / 2) + x] == kBackground);
    }
  for (int y = 0; y + 1 < height; ++y)  // the padding at the end of each row
    for (int x = width; x < stride / 2; ++x) Check(pixels[static_cast<size_t>(y) * (stride / 2) + x] == kBackground);
  return 0;
}
