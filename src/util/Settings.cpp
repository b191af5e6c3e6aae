#include "util/Settings.h"

#include <cstdlib>
#include <cstring>

namespace vz {

namespace settings {
namespace {

struct Setting {
  const char* name;
  const char* fallback;
  const char* meaning;
};

// The one list of settings the library reads.
const Setting kSettings[] = {
    {"VZ_DATA_DIR", VZ_DEFAULT_DATA_DIR, "host application's private data directory"},
    {"VZ_PLAYER_DATA_DIR", VZ_DEFAULT_PLAYER_DATA_DIR,
     "player application's data directory (font.otf, instruments.dls)"},
    {"VZ_SYSTEM_FONTS", VZ_DEFAULT_SYSTEM_FONTS, "system font folder"},
    {"VZ_AUTOMATION_CONFIG", VZ_DEFAULT_AUTOMATION_CONFIG, "automation configuration file"},
    {"VZ_VIDEO_SERVICE_URL", VZ_DEFAULT_VIDEO_SERVICE_URL, "video service base URL (scheme and host)"},
    {"VZ_DLS", "", "melody instrument set, a DLS file (empty: instruments.dls in VZ_PLAYER_DATA_DIR)"},
    {"VZ_CA_FILE", "", "extra CA bundle that HTTPS streams trust besides the system's"},
    {"VZ_LOW_SPEED_TIME", "60", "seconds below 1 byte/s after which a stream transfer times out"},
    {"VZ_CONNECT_TIMEOUT", "30", "seconds a stream may take to resolve its host and connect"},
    {"VZ_CURL_LIBRARY", "libcurl.so.4", "libcurl's run-time library, loaded at the first network stream"},
    {"VZ_STREAM_MAX_BYTES", "536870912", "largest body one stream may hold in memory"},
    {"VZ_IMAGE_MAX_MEMORY", "268435456", "largest working memory one image decode may use"},
    {"VZ_GLYPH_CACHE_BYTES", "4194304", "memory budget of the rendered-glyph cache"},
    {"VZ_LOG", "stderr", "Android log sink: stderr, off, or a file path"},
    {"VZ_LOG_LEVEL", "V", "lowest Android log priority written: V, D, I, W, E or F"},
    {"VZ_AUDIO_OUT", "default", "audio output: default (sound server, else null), null, or a .wav path"},
    {"VZ_AUDIO_FAST", "0", "1: audio writes do not wait for real time (tests, offline rendering)"},
    {"VZ_DEBUG_FILE", "", "engine debug log file; empty: no debug log"},
};

}  // namespace

std::string Get(const char* name) {
  if (name == nullptr) return std::string();
  const char* env = std::getenv(name);
  if (env != nullptr && *env != '\0') return env;
  for (const Setting& s : kSettings)
    if (std::strcmp(s.name, name) == 0) return s.fallback;
  return std::string();
}

long GetInt(const char* name, long fallback) {
  std::string text = Get(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  return (end != nullptr && *end == '\0') ? value : fallback;
}

}  // namespace settings

}  // namespace vz
