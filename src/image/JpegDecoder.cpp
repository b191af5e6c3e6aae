// JPEG through libjpeg (version 62 interface). A fatal libjpeg error jumps
// back to the guarded step, which fails the call; the process never ends.
// libjpeg's texts go to the library's log, never to the host's standard
// error: a fatal error as one line at error priority, the first warning
// about damaged data at warning priority (libjpeg passes on only the first).
//
// libjpeg's working memory is limited by the setting VZ_IMAGE_MAX_MEMORY.
// A baseline image streams through a few rows of blocks and stays far
// below it; a progressive or multi-scan image keeps the coefficients of
// the whole image, and one that would need more than the limit fails
// (libjpeg has no backing store to fall back on) instead of taking
// gigabytes for a size the engine then reduces by up to 8.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// clang-format off: jpeglib.h needs size_t and FILE declared first
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include "android/log.h"
#include "image/ImageFormats.h"

namespace vz {

static_assert(JPEG_LIB_VERSION == 62, "the decoder is written for the version 62 interface");

void InitSrcMgr(jpeg_source_mgr* src, const EI_ImageData* data);

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// The library reports errors by longjmp, which skips destructors: what a
// decode allocates is plain malloc'd memory in the session, freed by Close.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  JpegError error;
  jpeg_source_mgr source;
  bool created = false;
  JSAMPLE* line = nullptr;
};

void Log(j_common_ptr cinfo, int priority) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  // Without a backing store this error means only that the memory limit
  // was reached; libjpeg's text alone would not say so.
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    __android_log_print(priority, vz::image::kLogTag,
                        "jpeg: %s (the image needs more than VZ_IMAGE_MAX_MEMORY, %ld bytes)", text,
                        cinfo->mem->max_memory_to_use);
    return;
  }
  __android_log_print(priority, vz::image::kLogTag, "jpeg: %s", text);
}

void ErrorExit(j_common_ptr cinfo) {
  Log(cinfo, ANDROID_LOG_ERROR);
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void LogWarning(j_common_ptr cinfo) { Log(cinfo, ANDROID_LOG_WARN); }

void SourceNoop(j_decompress_ptr) {}
// No further data exists: libjpeg suspends, which ends the decode.
boolean FillInputBuffer(j_decompress_ptr) { return FALSE; }
boolean ResyncToRestart(j_decompress_ptr, int) { return FALSE; }

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  size_t skip = static_cast<size_t>(count) < src->bytes_in_buffer ? count : src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

void Close(JpegSession* s) {
  std::free(s->line);
  if (s->created) jpeg_destroy_decompress(&s->cinfo);
}

// Error manager, decompressor, source over memory, header. Runs inside a
// guarded step.
bool ReadHeader(JpegSession* s, const EI_ImageData* data) {
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = ErrorExit;
  s->error.pub.output_message = LogWarning;
  jpeg_CreateDecompress(&s->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  s->created = true;
  s->cinfo.mem->max_memory_to_use = vz::image::MaxWorkingMemory();
  InitSrcMgr(&s->source, data);
  s->cinfo.src = &s->source;
  if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  return vz::image::DimensionsFit(s->cinfo.image_width, s->cinfo.image_height);
}

int InfoGuarded(JpegSession* s, const EI_ImageData* data, EI_ImageInfo* info) {
  if (setjmp(s->error.jump)) return 0;
  if (!ReadHeader(s, data)) return 0;
  info->width = static_cast<uint16_t>(s->cinfo.image_width);
  info->height = static_cast<uint16_t>(s->cinfo.image_height);
  info->hasAlpha = 0;
  return 1;
}

// Writes every `scale`-th pixel of a decoded line into destination row `row`.
void SampleLine(const JpegSession& s, const EI_DecodeImageInfo* dst, int scale, uint32_t row) {
  unsigned char* out = static_cast<unsigned char*>(dst->pixels) + size_t{row} * dst->rowBytes;
  uint32_t width = vz::image::Reduced(s.cinfo.image_width, scale);
  int components = s.cinfo.output_components;
  for (uint32_t x = 0; x < width; ++x) {
    const JSAMPLE* p = s.line + size_t{x} * scale * components;
    unsigned char r = p[0], g = components == 3 ? p[1] : p[0], b = components == 3 ? p[2] : p[0];
    out = static_cast<unsigned char*>(BmpCalcPixel(out, dst->format, b, g, r));
  }
}

// Decodes at full size, one line at a time, and point-samples the lines the
// reduced image takes straight into the destination: pixel (x, y) of the
// destination is pixel (x * scale, y * scale) of the image.
int DecodeGuarded(JpegSession* s, const EI_ImageData* data, EI_DecodeImageInfo* dst, int scale) {
  if (setjmp(s->error.jump)) return 0;
  if (!ReadHeader(s, data)) return 0;
  jpeg_decompress_struct& c = s->cinfo;
  if (c.out_color_space != JCS_GRAYSCALE && c.out_color_space != JCS_RGB) return 0;
  if (!vz::image::DestinationFits(dst, vz::image::Reduced(c.image_width, scale))) return 0;
  if (!jpeg_start_decompress(&c)) return 0;
  s->line = static_cast<JSAMPLE*>(std::malloc(size_t{c.output_width} * c.output_components));
  if (s->line == nullptr) return 0;
  uint32_t rows = vz::image::Reduced(c.image_height, scale);
  bool write = vz::image::PixelBytes(dst->format) != 0;
  while (c.output_scanline < c.image_height) {
    JSAMPROW row = s->line;
    if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
    uint32_t y = c.output_scanline - 1;
    if (write && y % scale == 0 && y / scale < rows) SampleLine(*s, dst, scale, y / scale);
  }
  if (c.output_scanline != c.image_height) return 0;
  jpeg_finish_decompress(&c);
  return 1;
}

}  // namespace

void InitSrcMgr(jpeg_source_mgr* src, const EI_ImageData* data) {
  src->next_input_byte = data->data;
  src->bytes_in_buffer = data->size;
  src->init_source = SourceNoop;
  src->fill_input_buffer = FillInputBuffer;
  src->skip_input_data = SkipInputData;
  src->resync_to_restart = ResyncToRestart;
  src->term_source = SourceNoop;
}

int CheckIfJpeg(const EI_ImageData* data) {
  return data != nullptr && data->data != nullptr && data->size >= 2 && data->data[0] == 0xFF &&
         data->data[1] == 0xD8;
}

int GetJpegInfo(const EI_ImageData* data, EI_ImageInfo* info) {
  if (info == nullptr || data == nullptr || data->data == nullptr) return 0;
  JpegSession s;
  int ok = InfoGuarded(&s, data, info);
  Close(&s);
  return ok;
}

int DecodeJpegImage(const EI_ImageData* data, EI_DecodeImageInfo* dst, int scale) {
  if (dst == nullptr || data == nullptr || data->data == nullptr || scale < 1) return 0;
  JpegSession s;
  int ok = DecodeGuarded(&s, data, dst, scale);
  Close(&s);
  return ok;
}

}  // namespace vz
