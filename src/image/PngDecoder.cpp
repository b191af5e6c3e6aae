// PNG through libpng. A libpng error jumps back to the guarded step (setjmp
// on the libpng jump buffer), which fails the call; the session that owns
// the libpng objects and buffers lives in the caller's frame, so it is intact
// after the jump and is released there. libpng's texts go to the library's
// log, never to the host's standard error: an error as one line at error
// priority, the first warning of a call at warning priority.
//
// The work of one call is bounded by the image: chunks the decoder does not
// use are skipped unread (no compressed text or profile is inflated), and
// once the last row is complete nothing more is read, so neither trailing
// image data nor a damaged chunk after the image costs time or fails it.
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "android/log.h"
#include "image/ImageFormats.h"

namespace vz {

// The libpng read callback over the image bytes: copies `count` bytes and
// advances, or raises a libpng error for a read beyond the end. Once every
// row is in, it reads nothing and ends the decode (kImageComplete).
void ReadPNGFunc(png_structp png, png_bytep out, png_size_t count);

namespace {

constexpr int kSignatureBytes = 4;

enum class PngKind { Indexed, GrayIndexed, TrueColour };

// The bytes libpng reads, and whether the image is complete: once every row
// is in, the reader hands out nothing more.
struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t pos;
  bool imageComplete;
};

// The setjmp value of a decode stopped because every row is in.
constexpr int kImageComplete = 2;

// libpng reads compressed image data in pieces of this size. After the last
// row it goes on inflating the piece it holds to find the end of the
// stream; a small piece keeps that work small (about 1 MiB of output at most).
constexpr size_t kImageDataPiece = 1024;

// The library reports errors by longjmp, which skips destructors: what a
// decode allocates is plain malloc'd memory in the session, freed by Close.
struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source{};
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  unsigned char table[256][4] = {};  // B, G, R, A per index, for the indexed kinds
  PngKind kind = PngKind::TrueColour;
  png_bytepp rows = nullptr;
  png_bytep image = nullptr;  // null when the rows are the engine's buffer
  uint64_t rowsDue = 0;       // rows that carry image data, over all passes
  uint64_t rowsRead = 0;
  unsigned warnings = 0;
};

[[noreturn]] void LogError(png_structp png, png_const_charp text) {
  __android_log_print(ANDROID_LOG_ERROR, vz::image::kLogTag, "png: %s", text);
  png_longjmp(png, 1);
}

// A damaged file may warn once per chunk: only the first warning is logged.
void LogWarning(png_structp png, png_const_charp text) {
  PngSession* s = static_cast<PngSession*>(png_get_error_ptr(png));
  if (s->warnings++ == 0)
    __android_log_print(ANDROID_LOG_WARN, vz::image::kLogTag, "png: %s", text);
}

// Every ancillary chunk but gAMA is skipped unread: the decoder uses only
// IHDR, PLTE, tRNS, gAMA and the image data.
void SkipUnusedChunks(png_structp png) {
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static const png_byte kGamma[] = {'g', 'A', 'M', 'A', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kGamma, 1);
}

bool Open(PngSession* s, const EI_ImageData* data) {
  if (data == nullptr || data->data == nullptr || data->size < kSignatureBytes) return false;
  s->source = PngSource{data->data, data->size, kSignatureBytes, false};
  // The installed library's own version: libpng refuses to create a reader
  // for a version string other than its own major.minor.
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, LogError, LogWarning);
  if (s->png == nullptr) return false;
  SkipUnusedChunks(s->png);
  s->info = png_create_info_struct(s->png);
  return s->info != nullptr;
}

void Close(PngSession* s) {
  std::free(s->rows);
  std::free(s->image);
  png_destroy_read_struct(&s->png, s->info != nullptr ? &s->info : nullptr, nullptr);
}

// Signature, reader over memory from byte 4, header. Runs inside a guarded step.
bool ReadHeader(PngSession* s) {
  if (png_sig_cmp(s->source.data, 0, kSignatureBytes) != 0) return false;
  png_set_read_fn(s->png, &s->source, ReadPNGFunc);
  png_set_sig_bytes(s->png, kSignatureBytes);
  png_read_info(s->png, s->info);
  png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->bitDepth, &s->colourType, &s->interlace,
               nullptr, nullptr);
  return vz::image::DimensionsFit(s->width, s->height);
}

bool HasTrns(const PngSession& s) { return png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0; }

int InfoGuarded(PngSession* s, EI_ImageInfo* info) {
  if (setjmp(png_jmpbuf(s->png))) return 0;
  if (!ReadHeader(s)) return 0;
  info->width = static_cast<uint16_t>(s->width);
  info->height = static_cast<uint16_t>(s->height);
  info->hasAlpha = (s->colourType & PNG_COLOR_MASK_ALPHA) != 0 || HasTrns(*s) ? 1 : 0;
  return 1;
}

// A gray image with a colour key goes through libpng's true-colour path,
// which turns the key into alpha on the samples as stored, before gamma.
PngKind Classify(const PngSession& s) {
  if (s.colourType == PNG_COLOR_TYPE_PALETTE && s.bitDepth <= 8) return PngKind::Indexed;
  if (s.colourType == PNG_COLOR_TYPE_GRAY && s.bitDepth <= 8 && !HasTrns(s))
    return PngKind::GrayIndexed;
  return PngKind::TrueColour;
}

void FillTable(PngSession* s, const png_color* colours, int count) {
  for (int i = 0; i < count && i < 256; ++i) {
    s->table[i][0] = colours[i].blue;
    s->table[i][1] = colours[i].green;
    s->table[i][2] = colours[i].red;
    s->table[i][3] = 255;
  }
}

void BuildTable(PngSession* s, PngKind kind) {
  if (kind == PngKind::GrayIndexed) {
    png_color gray[256];
    png_build_grayscale_palette(s->bitDepth, gray);
    FillTable(s, gray, 1 << s->bitDepth);
    return;
  }
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(s->png, s->info, &palette, &count) != 0) FillTable(s, palette, count);
  png_bytep trans = nullptr;
  int transCount = 0;
  if (HasTrns(*s) && png_get_tRNS(s->png, s->info, &trans, &transCount, nullptr) != 0) {
    for (int i = 0; i < transCount && i < 256; ++i) s->table[i][3] = trans[i];
  }
}

// Every transform, so that indexed kinds arrive as one index byte per pixel
// and true colour as B, G, R, A bytes. Expansion also turns a colour key
// (tRNS) into alpha 0 on the keyed pixels, so every image reported with
// alpha decodes with it.
void SetTransforms(PngSession* s, PngKind kind) {
  bool gray = (s->colourType & PNG_COLOR_MASK_COLOR) == 0;
  if (kind == PngKind::TrueColour) {
    if (s->bitDepth == 16 || s->colourType == PNG_COLOR_TYPE_GRAY_ALPHA || HasTrns(*s))
      png_set_expand(s->png);
    if (gray) png_set_gray_to_rgb(s->png);
  }
  png_set_strip_16(s->png);
  png_set_packing(s->png);
  double fileGamma = 0.45;
  if (png_get_gAMA(s->png, s->info, &fileGamma) == 0) fileGamma = 0.45;
  png_set_gamma(s->png, 2.2, fileGamma);
  png_set_bgr(s->png);
  // libpng adds the filler only to rows that still lack alpha after expansion.
  bool hasAlphaChannel = (s->colourType & PNG_COLOR_MASK_ALPHA) != 0;
  if (kind == PngKind::TrueColour && !hasAlphaChannel)
    png_set_filler(s->png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
}

// Rows a destination of this kind takes: the packed row size, or rowBytes
// when the packed size would not fit in it.
size_t DestinationStride(const PngSession& s, const EI_DecodeImageInfo* dst) {
  size_t packed = dst->format == 3 ? size_t{s.width} * 4 : (size_t{s.width} * 2 + 3) / 4 * 4;
  return packed <= dst->rowBytes ? packed : dst->rowBytes;
}

// Whether the decoded image may be held besides the engine's buffer: it
// must fit the working-memory limit (and so the address space of a 32-bit
// device).
bool ImageFitsMemory(uint64_t bytes) {
  long limit = vz::image::MaxWorkingMemory();
  if (bytes <= static_cast<uint64_t>(limit)) return true;
  __android_log_print(ANDROID_LOG_ERROR, vz::image::kLogTag,
                      "png: the image needs %llu bytes, more than VZ_IMAGE_MAX_MEMORY (%ld bytes)",
                      static_cast<unsigned long long>(bytes), limit);
  return false;
}

bool AllocateRows(PngSession* s, PngKind kind, const EI_DecodeImageInfo* dst) {
  s->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * s->height));
  if (s->rows == nullptr) return false;
  bool direct = kind == PngKind::TrueColour && dst->format == 3;
  size_t rowSize = kind == PngKind::TrueColour ? size_t{s->width} * 4 : s->width;
  if (png_get_rowbytes(s->png, s->info) != rowSize) return false;
  png_bytep base = static_cast<png_bytep>(dst->pixels);
  size_t stride = dst->rowBytes;
  if (!direct) {
    // Sized at 64 bits: on a 32-bit target the product could wrap around to
    // a small allocation that the rows would overrun. The memory limit is a
    // long, so a size within it also fits size_t.
    uint64_t bytes = uint64_t{rowSize} * s->height;
    if (!ImageFitsMemory(bytes)) return false;
    s->image = static_cast<png_bytep>(std::malloc(static_cast<size_t>(bytes)));
    if (s->image == nullptr) return false;
    base = s->image;
    stride = rowSize;
  }
  for (png_uint_32 y = 0; y < s->height; ++y) s->rows[y] = base + y * stride;
  return true;
}

void Convert(const PngSession& s, PngKind kind, const EI_DecodeImageInfo* dst) {
  if (vz::image::PixelBytes(dst->format) == 0 || s.image == nullptr) return;
  size_t stride = DestinationStride(s, dst);
  for (png_uint_32 y = 0; y < s.height; ++y) {
    unsigned char* out = static_cast<unsigned char*>(dst->pixels) + y * stride;
    const png_byte* in = s.rows[y];
    for (png_uint_32 x = 0; x < s.width; ++x) {
      const unsigned char* bgra = kind == PngKind::TrueColour ? in + 4 * x : s.table[in[x]];
      if (dst->format == 3) {
        std::memcpy(out + 4 * x, bgra, 4);
      } else {
        uint16_t word = vz::image::Pack16(dst->format, bgra[2], bgra[1], bgra[0]);
        std::memcpy(out + 2 * x, &word, 2);
      }
    }
  }
}

// Rows that carry image data: every row, or for an interlaced image the
// rows of each pass whose reduced image is not empty.
uint64_t RowsWithData(const PngSession& s) {
  if (s.interlace == PNG_INTERLACE_NONE) return s.height;
  uint64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass)
    if (PNG_PASS_COLS(s.width, pass) != 0) rows += PNG_PASS_ROWS(s.height, pass);
  return rows;
}

// Runs on every row libpng has inflated and transformed, before it is
// copied out; it changes nothing and counts the rows.
void CountRow(png_structp png, png_row_infop, png_bytep) {
  PngSession* s = static_cast<PngSession*>(png_get_error_ptr(png));
  if (++s->rowsRead == s->rowsDue) s->source.imageComplete = true;
}

// libpng copies the last row out and then looks for the end of the
// compressed stream; its next read ends the decode through kImageComplete.
// Whatever follows (trailing image data, check values, later chunks) is
// never read, so it neither costs time nor fails the image. No png_read_end
// for the same reason.
int DecodeGuarded(PngSession* s, EI_DecodeImageInfo* dst) {
  if (setjmp(png_jmpbuf(s->png))) {
    if (!s->source.imageComplete) return 0;
    Convert(*s, s->kind, dst);
    return 1;
  }
  if (!ReadHeader(s) || !vz::image::DestinationFits(dst, s->width)) return 0;
  s->kind = Classify(*s);
  if (s->kind != PngKind::TrueColour) BuildTable(s, s->kind);
  s->rowsDue = RowsWithData(*s);
  png_set_read_user_transform_fn(s->png, CountRow);
  png_set_compression_buffer_size(s->png, kImageDataPiece);
  SetTransforms(s, s->kind);
  if (!AllocateRows(s, s->kind, dst)) return 0;
  png_read_image(s->png, s->rows);
  Convert(*s, s->kind, dst);
  return 1;
}

}  // namespace

void ReadPNGFunc(png_structp png, png_bytep out, png_size_t count) {
  PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (src->imageComplete) png_longjmp(png, kImageComplete);
  if (count > src->size - src->pos) png_error(png, "read beyond the end of the image data");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

int CheckIfPng(const EI_ImageData* data) {
  if (data == nullptr || data->data == nullptr || data->size < 5) return 0;
  const unsigned char* p = data->data;
  return std::toupper(p[1]) == 'P' && std::toupper(p[2]) == 'N' && std::toupper(p[3]) == 'G';
}

int GetPngInfo(const EI_ImageData* data, EI_ImageInfo* info) {
  if (info == nullptr) return 0;
  PngSession s;
  int ok = Open(&s, data) ? InfoGuarded(&s, info) : 0;
  Close(&s);
  return ok;
}

int DecodePngImage(const EI_ImageData* data, EI_DecodeImageInfo* dst) {
  if (dst == nullptr) return 0;
  PngSession s;
  int ok = Open(&s, data) ? DecodeGuarded(&s, dst) : 0;
  Close(&s);
  return ok;
}

}  // namespace vz
