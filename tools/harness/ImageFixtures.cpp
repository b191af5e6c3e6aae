/*
 * Makes PNG and JPEG images in memory, sends images through the library and unpacks the pixels
 * that come back. RunImageRequest answers the library's information callback with a buffer of the
 * requested format, then ticks the harness until the library reports a status. UnpackPixel turns
 * one pixel of that buffer into RGBA so that formats can be compared.
 */
#include "harness/ImageFixtures.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
// clang-format off: jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
// clang-format on

#include "vorazaduz/SIFunctionTables.h"

namespace vzh {

// Formats 0 to 2 take two bytes a pixel and format 3 takes four. An unknown format gives 0, so its
// rows consist of rowBytesDelta alone.
uint32_t DestinationPixelBytes(int format) {
  return format >= 0 && format <= 2 ? 2 : (format == 3 ? 4 : 0);
}

ImageOutcome RunImageRequest(Harness& h, const Bytes& image, int format, int rowBytesDelta,
                             uint8_t fill, int maxTicks) {
  ImageOutcome out;
  // Declared outside the callback because the callback returns its address, which must stay valid
  // after the callback has ended.
  EI_DecodeImageInfo dst{};
  h.engine.onImageInfo = [&](unsigned long, EI_ImageInfo* info) {
    out.infoReported = true;
    out.info = *info;
    // The delta makes rows longer than their pixels: a width of 10 in format 0 with a delta of 4
    // gives 10 * 2 + 4 = 24 bytes.
    out.rowBytes =
        static_cast<uint32_t>(info->width * DestinationPixelBytes(format) + rowBytesDelta);
    // Bytes that are never written keep the fill value, so a caller can tell padding from pixels.
    out.pixels.assign(size_t{out.rowBytes} * info->height, fill);
    dst = EI_DecodeImageInfo{out.rowBytes, out.pixels.data(), static_cast<uint16_t>(format)};
    return &dst;
  };
  h.engine.onImageDone = [&](unsigned long, int status) { out.status = status; };
  EI_ImageData data{image.data(), static_cast<uint32_t>(image.size())};
  if (h.library.T().initImageFncsTable.SI_GetImageInfo(h.Handle(), 1, &data) != 1) return out;
  // Ends when a status of 0 or more arrives or after maxTicks. A status still negative tells the
  // caller that the request did not finish.
  while (out.status < 0 && out.ticks < maxTicks) {
    h.Tick();
    ++out.ticks;
  }
  h.engine.onImageInfo = nullptr;
  h.engine.onImageDone = nullptr;
  return out;
}

void UnpackPixel(int format, const uint8_t* pixel, uint8_t rgba[4]) {
  uint16_t w = 0;
  // Copied with memcpy because the pixel pointer need not be aligned for a 16-bit read.
  std::memcpy(&w, pixel, 2);
  auto widen = [](unsigned v, int bits) {
    // Repeats the high bits in the low ones so that the full range is reached: with 5 bits, 31
    // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
    unsigned x = v << (8 - bits);
    return static_cast<uint8_t>(x | x >> bits);
  };
  rgba[3] = 255;
  switch (format) {
    case 0:
      rgba[0] = widen(w >> 8 & 15, 4), rgba[1] = widen(w >> 4 & 15, 4), rgba[2] = widen(w & 15, 4);
      break;
    case 1:
      rgba[0] = widen(w >> 10 & 31, 5), rgba[1] = widen(w >> 5 & 31, 5), rgba[2] = widen(w & 31, 5);
      break;
    case 2:
      rgba[0] = widen(w >> 11 & 31, 5), rgba[1] = widen(w >> 5 & 63, 6), rgba[2] = widen(w & 31, 5);
      break;
    default:  // bytes B, G, R, A
      rgba[0] = pixel[2], rgba[1] = pixel[1], rgba[2] = pixel[0], rgba[3] = pixel[3];
      break;
  }
}

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t count) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

}  // namespace

Bytes EncodePng(const PngFixture& f) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so an empty result means that encoding
  // failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  if (f.zlibLevel >= 0) png_set_compression_level(png, f.zlibLevel);
  png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colourType,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // A colour needs three bytes and an incomplete one at the end is dropped: 7 bytes give two
  // colours.
  for (size_t i = 0; i + 2 < f.palette.size(); i += 3)
    palette.push_back(png_color{f.palette[i], f.palette[i + 1], f.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!f.trns.empty()) {
    png_color_16 colour{};
    auto sample = [&](size_t i) {
      // Samples are big-endian, so the bytes 1 and 2 give 258.
      return static_cast<png_uint_16>(f.trns[2 * i] << 8 | f.trns[2 * i + 1]);
    };
    if (f.colourType == 0 && f.trns.size() >= 2) colour.gray = sample(0);
    if (f.colourType == 2 && f.trns.size() >= 6)
      colour.red = sample(0), colour.green = sample(1), colour.blue = sample(2);
    png_set_tRNS(png, info, f.trns.data(), static_cast<int>(f.trns.size()), &colour);
  }
  if (f.gamma > 0) png_set_gAMA(png, info, f.gamma);
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(f.height);
  // The rows point straight into f.samples, which must therefore hold height * rowBytes bytes.
  for (uint32_t y = 0; y < f.height; ++y)
    rows[y] = const_cast<png_bytep>(f.samples.data() + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, int quality,
                 bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself, and freeing it is
  // left to this function.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  // Set before jpeg_set_defaults, which chooses the file's colour space from it.
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 3 ? JCS_RGB : JCS_CMYK);
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
  while (c.next_scanline < height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(samples.data() + size_t{c.next_scanline} * width * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // Copied only after jpeg_finish_compress, which writes out the last bytes and sets the final
  // size.
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();  // a full disk shows when the last bytes are written
  return !f.fail();
}

bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  // The file was opened at its end, so the position is its size. If opening fails, *bytes is left
  // as it was.
  bytes->resize(static_cast<size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(f);
}

}  // namespace vzh
