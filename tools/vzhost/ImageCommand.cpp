// vzhost image: one image through the two-step request, as the engine makes
// it, with the destination written back out as a PNG. The demo scenario
// decodes one PNG, one JPEG and one BMP made on the spot.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/ImageFixtures.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"

namespace {

using vzh::Bytes;

// Exit statuses of this command alone. RunImage returns them through vzh::Fail, and the
// VZHOST_COMMAND table below describes each one, so a new failure needs an entry in both places.
enum ImageStatus { kUnreadable = 4, kNotDecoded = 5, kWriteFailed = 6 };

void PrintOutcome(const vzh::ImageOutcome& out) {
  if (out.infoReported) {
    vzh::Print("notifyImageInfo: width %u, height %u, hasAlpha %u, scale %u\n", out.info.width,
                out.info.height, out.info.hasAlpha, out.info.scale);
  } else {
    vzh::Print("notifyImageInfo: not called\n");
  }
  // A negative status stands for a request that was never answered. The tick count then says how
  // long the wait lasted, not how long the decode took.
  if (out.status >= 0) {
    vzh::Print("notifyImageDone: status %d (%s) after %d ticks\n", out.status,
                out.status == 0 ? "decoded" : "failed", out.ticks);
  } else {
    vzh::Print("notifyImageDone: not called within %d ticks\n", out.ticks);
  }
}

// The destination back to 8-bit RGBA rows; rows lie rowBytes apart, as the
// engine asked for them.
Bytes ToRgba(const vzh::ImageOutcome& out, int format) {
  Bytes rgba;
  uint32_t pixel = vzh::DestinationPixelBytes(format);
  for (uint32_t y = 0; y < out.info.height; ++y) {
    for (uint32_t x = 0; x < out.info.width; ++x) {
      uint8_t p[4];
      // The row offset is worked out in size_t, so a tall image with wide rows does not wrap in 32
      // bits. Rows are stepped by rowBytes and not by width * pixel, because they may carry
      // padding.
      vzh::UnpackPixel(format, out.pixels.data() + size_t{y} * out.rowBytes + x * pixel, p);
      rgba.insert(rgba.end(), p, p + 4);
    }
  }
  return rgba;
}

bool WriteRgbaPng(const std::string& path, const vzh::ImageOutcome& out, int format) {
  vzh::PngFixture f;
  // Colour type 6 is PNG's RGBA with 8-bit samples here, which matches the four bytes per pixel
  // that ToRgba produces whatever the destination format was.
  f.width = out.info.width, f.height = out.info.height, f.colourType = 6;
  f.samples = ToRgba(out, format);
  f.zlibLevel = vzh::kToolPngZlibLevel;
  Bytes png = vzh::EncodePng(f);
  // An empty result from EncodePng counts as a failure, and the output file is then left
  // untouched.
  return !png.empty() && vzh::WriteFile(path, png);
}

// The decoder's own reason, when the library logged one for this decode.
std::string DecoderReason(uint64_t mark) {
  vzh::LogLine line;
  auto fromDecoder = [](const vzh::LogLine& l) {
    // Only error lines count, and only those whose text starts with a decoder's prefix. The
    // lengths 5 and 6 must match the literals "png: " and "jpeg: ".
    return l.priority == 'E' && (l.text.compare(0, 5, "png: ") == 0 || l.text.compare(0, 6, "jpeg: ") == 0);
  };
  if (vzh::Console::Get().NewestLog(mark, fromDecoder, &line)) return line.text;
  return "the decoder gave up: the image is damaged, or of a kind it does not read";
}

// Checks run in order of cost: arguments, then the input file, then the library. A bad format or
// an unreadable file is thus reported even where no library can be loaded.
int RunImage(const vzh::Invocation& call) {
  std::string formatText = call.Value("format", "3"), output = call.Value("output");
  // The size test comes first, so an empty value never reaches formatText[0]. What passes is one
  // digit, and '2' - '0' below gives format 2.
  if (formatText.size() != 1 || formatText[0] < '0' || formatText[0] > '3')
    return call.UsageError("format must be 0, 1, 2 or 3, not '" + formatText + "'");
  if (call.Operands().size() != 1) return call.UsageError("expected one image file");
  const std::string& input = call.Operands()[0];
  int format = formatText[0] - '0';
  Bytes image;
  if (!vzh::ReadFile(input, &image))
    return vzh::Fail("image", kUnreadable, "cannot read " + input, std::strerror(errno));
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "image")) return vzh::kNoLibrary;
  // The mark is taken after the start and before the request, so DecoderReason cannot pick up a
  // line logged earlier.
  uint64_t mark = vzh::Console::Get().Mark();
  vzh::ImageOutcome out = vzh::RunImageRequest(h, image, format);
  h.library.Stop();
  PrintOutcome(out);
  // This also catches the negative status of a request that got no answer, so the pixels are used
  // below only after a reported success.
  if (out.status != 0)
    return vzh::Fail("image", kNotDecoded, "cannot decode " + input, DecoderReason(mark));
  if (!output.empty()) {
    if (!WriteRgbaPng(output, out, format))
      return vzh::Fail("image", kWriteFailed, "cannot write " + output, std::strerror(errno));
    vzh::Print("wrote %s (%ux%u RGBA)\n", output.c_str(), out.info.width, out.info.height);
  }
  return vzh::kSuccess;
}

// A 24-bit bottom-up BMP of `rgb` rows (top row first).
Bytes MakeBmp24(uint32_t width, uint32_t height, const Bytes& rgb) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
  // stride of 16, while 64 gives 192 and needs no padding.
  uint32_t stride = (width * 3 + 3) / 4 * 4;
  Bytes b(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // BMP fields are little-endian, so the lowest byte goes first whatever the host's byte order.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, 54 + stride * height);
  // Pixels start at 54, after a 14-byte file header and a 40-byte info header. A positive height
  // means the bottom row comes first. The fields left at zero include the compression, which makes
  // the pixels plain.
  put32(10, 54), put32(14, 40), put32(18, width), put32(22, height);
  b[26] = 1, b[28] = 24;
  // Testing before decrementing keeps the unsigned counter from wrapping: a height of 3 visits
  // rows 2, 1 and 0, and a height of 0 visits none.
  for (uint32_t y = height; y-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
      // BMP stores blue, green, red, so each RGB triple is reversed.
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
    b.resize(b.size() + stride - width * 3, 0);
  }
  return b;
}

// An orange square on blue, 64 x 48, in every kind the library reads.
bool DemoImages() {
  const uint32_t w = 64, hgt = 48;
  Bytes rgb;
  for (uint32_t y = 0; y < hgt; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // The square covers columns 16 to 47 and rows 12 to 35, so the pixel tested later, column 32
      // in row 24, lies well inside it.
      bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
      rgb.insert(rgb.end(),
                 {uint8_t(inside ? 255 : 0), uint8_t(inside ? 128 : 0), uint8_t(inside ? 0 : 255)});
    }
  vzh::PngFixture png;
  png.width = w, png.height = hgt, png.colourType = 2, png.samples = rgb;
  struct Kind {
    const char* name;
    Bytes bytes;
  } kinds[] = {{"PNG", vzh::EncodePng(png)},
               {"JPEG", vzh::EncodeJpeg(w, hgt, 3, rgb, 90)},
               {"BMP", MakeBmp24(w, hgt, rgb)}};
  vzh::Harness h;
  if (!vzh::StartForDemo(h)) return false;
  bool ok = true;
  for (const Kind& k : kinds) {
    vzh::ImageOutcome out = vzh::RunImageRequest(h, k.bytes, 3);
    uint8_t centre[4] = {0, 0, 0, 0};
    // Format 3 takes four bytes per pixel here, hence 32 * 4 within row 24. After a failed decode
    // the zeros stay in place and the colour test fails too.
    if (out.status == 0)
      vzh::UnpackPixel(3, out.pixels.data() + 24 * out.rowBytes + 32 * 4, centre);
    // The source colour is 255, 128, 0. The margins leave room for JPEG's losses, which the other
    // two kinds do not have.
    bool orange = centre[0] > 240 && centre[1] > 110 && centre[1] < 145 && centre[2] < 15;
    vzh::Print("%-4s %5zu bytes: %ux%u, status %d, centre pixel R %u G %u B %u A %u%s\n", k.name,
                k.bytes.size(), out.info.width, out.info.height, out.status, centre[0], centre[1],
                centre[2], centre[3], orange ? "" : " (expected orange)");
    ok = ok && out.status == 0 && orange;
  }
  h.library.Stop();
  return ok;
}

}  // namespace

VZHOST_COMMAND("image", "FILE", "decode a PNG, JPEG or BMP image through the image entry points",
               {{"format", 'f', "0|1|2|3", "the destination format the engine asks for (default 3)"},
                {"output", 'o', "FILE", "write the decoded pixels to FILE as an RGBA PNG"}},
               {{kUnreadable, "the input file cannot be read"},
                {kNotDecoded, "the image could not be decoded (corrupt or unsupported)"},
                {kWriteFailed, "the output file could not be written"}},
               RunImage);
VZHOST_DEMO("images", 100, DemoImages);
