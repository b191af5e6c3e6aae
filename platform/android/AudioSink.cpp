#include "android/AudioSink.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "android/log.h"

#ifdef VZ_HAVE_PULSE
#include "android/PulseClient.h"
#endif

namespace vz {
namespace audio {
namespace {

const char kTag[] = "AudioTrack";

class NullSink : public Sink {
 public:
  void Write(const int16_t*, size_t) override {}
};

void PutLE(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A canonical 44-byte RIFF/WAVE header, rewritten whenever the data grows, so
// the file is playable at every moment.
class WavSink : public Sink {
 public:
  WavSink(FILE* file, uint32_t rate, int channels)
      : m_file(file), m_rate(rate), m_channels(channels), m_dataBytes(0) {
    WriteHeader();
  }
  ~WavSink() override {
    WriteHeader();
    std::fclose(m_file);
  }

  void Write(const int16_t* samples, size_t frames) override {
    size_t bytes = frames * static_cast<size_t>(m_channels) * 2;
    std::fseek(m_file, 0, SEEK_END);
    m_dataBytes += static_cast<uint32_t>(std::fwrite(samples, 1, bytes, m_file));
    WriteHeader();
  }
  void Complete() override { WriteHeader(); }

 private:
  void WriteHeader() {
    unsigned char h[44];
    uint32_t blockAlign = static_cast<uint32_t>(m_channels) * 2;
    std::memcpy(h, "RIFF", 4);
    PutLE(h + 4, 36 + m_dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLE(h + 16, 16, 4);  // fmt chunk size
    PutLE(h + 20, 1, 2);   // PCM
    PutLE(h + 22, static_cast<uint32_t>(m_channels), 2);
    PutLE(h + 24, m_rate, 4);
    PutLE(h + 28, m_rate * blockAlign, 4);
    PutLE(h + 32, blockAlign, 2);
    PutLE(h + 34, 16, 2);  // bits per sample
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, m_dataBytes, 4);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, m_file);
    std::fflush(m_file);
  }

  FILE* m_file;
  uint32_t m_rate;
  int m_channels;
  uint32_t m_dataBytes;
};

#ifdef VZ_HAVE_PULSE
class PulseSink : public Sink {
 public:
  PulseSink(const PulseClient* client, pa_simple* stream, int channels)
      : m_client(client), m_stream(stream), m_frameBytes(static_cast<size_t>(channels) * 2) {}
  ~PulseSink() override { m_client->simpleFree(m_stream); }

  void Write(const int16_t* samples, size_t frames) override {
    m_client->simpleWrite(m_stream, samples, frames * m_frameBytes, nullptr);
  }
  void Discard() override { m_client->simpleFlush(m_stream, nullptr); }

 private:
  const PulseClient* m_client;
  pa_simple* m_stream;
  size_t m_frameBytes;
};

std::unique_ptr<Sink> OpenPulse(uint32_t rate, int channels, std::string* why) {
  const PulseClient* client = LoadPulseClient(why);
  if (client == nullptr) return nullptr;
  pa_sample_spec sampleFormat;
  sampleFormat.format = PA_SAMPLE_S16NE;
  sampleFormat.rate = rate;
  sampleFormat.channels = static_cast<uint8_t>(channels);
  // A short server-side buffer keeps the track's own buffer model honest:
  // flushing drops about what an Android track would drop.
  pa_buffer_attr attr;
  std::memset(&attr, 0xFF, sizeof attr);  // (uint32_t)-1: server default
  attr.tlength = rate / 10 * static_cast<uint32_t>(channels) * 2;
  int error = 0;
  pa_simple* stream = client->simpleNew(nullptr, "vorazaduz", PA_STREAM_PLAYBACK, nullptr,
                                        "sound", &sampleFormat, nullptr, &attr, &error);
  if (stream == nullptr) {
    *why = client->errorText(error);
    return nullptr;
  }
  return std::unique_ptr<Sink>(new PulseSink(client, stream, channels));
}
#endif

bool EndsWith(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

std::unique_ptr<Sink> OpenSink(const std::string& choice, uint32_t rate, int channels) {
  if (EndsWith(choice, ".wav")) {
    if (FILE* file = std::fopen(choice.c_str(), "wb+"))
      return std::unique_ptr<Sink>(new WavSink(file, rate, channels));
    __android_log_print(ANDROID_LOG_WARN, kTag, "cannot write %s; sound goes to null",
                        choice.c_str());
    return std::unique_ptr<Sink>(new NullSink());
  }
  if (choice == "default") {
    std::string why = "built without PulseAudio";
#ifdef VZ_HAVE_PULSE
    if (std::unique_ptr<Sink> pulse = OpenPulse(rate, channels, &why)) return pulse;
#endif
    // Said once per process: every new track would otherwise repeat it.
    static std::atomic<bool> told(false);
    if (!told.exchange(true))
      __android_log_print(ANDROID_LOG_WARN, kTag, "no sound server (%s); sound goes to null",
                          why.c_str());
    return std::unique_ptr<Sink>(new NullSink());
  }
  if (choice != "null")
    __android_log_print(ANDROID_LOG_WARN, kTag, "unknown VZ_AUDIO_OUT '%s'; sound goes to null",
                        choice.c_str());
  return std::unique_ptr<Sink>(new NullSink());
}

}  // namespace audio
}  // namespace vz
