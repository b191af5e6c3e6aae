// The four DI_ entry points over libmpg123. A decoder delivers 16-bit PCM at
// the rate and channel count of the format it was created with, resampling
// with libmpg123's forced rate when the stream's own rate differs, so every
// MP3 plays at its true pitch on a device opened in that format.
#include <mpg123.h>
#include <sys/types.h>

#include <cstring>
#include <mutex>
#include <new>

#include "vorazaduz/Sound.h"

#define DI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Decompressor {
  mpg123_handle* handle;
  long rate;     // 0: the stream's own rate
  int channels;  // 1 or 2
  // The image being decoded, read in place.
  const unsigned char* data;
  size_t length;
  size_t position;
  bool open;
};

long RateOfCode(int code) {
  static const long kRates[8] = {0, 5512, 11025, 22050, 44100, 8000, 16000, 32000};
  return (code >= 1 && code <= 7) ? kRates[code] : 0;
}

ssize_t ReadImage(void* self, void* out, size_t bytes) {
  Decompressor* d = static_cast<Decompressor*>(self);
  size_t n = d->length - d->position;
  if (n > bytes) n = bytes;
  std::memcpy(out, d->data + d->position, n);
  d->position += n;
  return static_cast<ssize_t>(n);
}

off_t SeekImage(void* self, off_t offset, int whence) {
  Decompressor* d = static_cast<Decompressor*>(self);
  off_t base = whence == SEEK_SET ? 0
               : whence == SEEK_CUR ? static_cast<off_t>(d->position)
                                    : static_cast<off_t>(d->length);
  off_t target = base + offset;
  if (target < 0 || target > static_cast<off_t>(d->length)) return -1;
  d->position = static_cast<size_t>(target);
  return target;
}

// Output format: signed 16 bits at the decoder's rate and channel count.
bool Configure(Decompressor* d) {
  mpg123_handle* h = d->handle;
  long flags = MPG123_QUIET | (d->channels == 1 ? MPG123_FORCE_MONO : MPG123_FORCE_STEREO);
  if (mpg123_param(h, MPG123_ADD_FLAGS, flags, 0) != MPG123_OK) return false;
  if (d->rate != 0 && mpg123_param(h, MPG123_FORCE_RATE, d->rate, 0) != MPG123_OK) return false;
  if (mpg123_replace_reader_handle(h, ReadImage, SeekImage, nullptr) != MPG123_OK) return false;
  return true;
}

}  // namespace

DI_EXPORT void* DI_CreateSoundDecompressor(EI_StreamSoundInfo* format, unsigned long) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { mpg123_init(); });
  Decompressor* d = new (std::nothrow) Decompressor();
  if (d == nullptr) return nullptr;
  d->rate = format != nullptr ? RateOfCode(format->rateCode) : 0;
  d->channels = (format != nullptr && format->channels == 1) ? 1 : 2;
  d->handle = mpg123_new(nullptr, nullptr);
  if (d->handle == nullptr || !Configure(d)) {
    if (d->handle != nullptr) mpg123_delete(d->handle);
    delete d;
    return nullptr;
  }
  return d;
}

DI_EXPORT void DI_SetupSoundDecompressor(void* decoder, EI_StreamSoundDecompressorInfo* info) {
  Decompressor* d = static_cast<Decompressor*>(decoder);
  if (d == nullptr) return;
  if (d->open) mpg123_close(d->handle);
  d->open = false;
  if (info == nullptr || info->data == nullptr) return;
  d->data = static_cast<const unsigned char*>(info->data);
  d->length = info->length;
  d->position = 0;
  d->open = mpg123_open_handle(d->handle, d) == MPG123_OK;
}

DI_EXPORT long DI_DecompressSound(void* decoder, void* destination, unsigned long frames) {
  Decompressor* d = static_cast<Decompressor*>(decoder);
  if (d == nullptr || !d->open || destination == nullptr) return 0;
  const size_t frameBytes = static_cast<size_t>(d->channels) * 2;
  unsigned char* out = static_cast<unsigned char*>(destination);
  size_t wanted = frames * frameBytes;
  size_t done = 0;
  while (done < wanted) {
    size_t got = 0;
    int status = mpg123_read(d->handle, out + done, wanted - done, &got);
    done += got;
    if (status == MPG123_NEW_FORMAT) continue;
    if (status != MPG123_OK) break;  // done, or an error: what came so far counts
    if (got == 0) break;
  }
  return static_cast<long>(done / frameBytes);
}

DI_EXPORT void DI_DestroySoundDecompressor(void* decoder) {
  Decompressor* d = static_cast<Decompressor*>(decoder);
  if (d == nullptr) return;
  if (d->open) mpg123_close(d->handle);
  mpg123_delete(d->handle);
  delete d;
}
