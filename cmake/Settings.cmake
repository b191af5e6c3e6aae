# File-system roots and other build settings. Each is a cache variable with
# the device default; at run time an environment variable of the same name
# overrides it, so the library also runs on a desktop (see src/util/Settings.h).
set(VZ_DATA_DIR "/data/data/com.android.browser" CACHE STRING "Host application's private data directory")
set(VZ_PLAYER_DATA_DIR "/data/data/com.lumarin.player" CACHE STRING "Player application's data directory (font.otf, instruments.dls)")
set(VZ_SYSTEM_FONTS "/system/fonts" CACHE STRING "System font folder")
set(VZ_AUTOMATION_CONFIG "/sdcard/ss.cfg" CACHE STRING "Automation configuration file")
set(VZ_VIDEO_SERVICE_URL "http://www.youtube.com" CACHE STRING "Video service base URL")

set(VZ_SETTING_DEFINITIONS
  VZ_DEFAULT_DATA_DIR="${VZ_DATA_DIR}"
  VZ_DEFAULT_PLAYER_DATA_DIR="${VZ_PLAYER_DATA_DIR}"
  VZ_DEFAULT_SYSTEM_FONTS="${VZ_SYSTEM_FONTS}"
  VZ_DEFAULT_AUTOMATION_CONFIG="${VZ_AUTOMATION_CONFIG}"
  VZ_DEFAULT_VIDEO_SERVICE_URL="${VZ_VIDEO_SERVICE_URL}")
