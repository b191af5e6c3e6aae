# Real Debian fonts (fonts-dejavu-core, fonts-droid-fallback) stand in for the
# device's system fonts in the text tests, benchmark and demo; they are found
# under the system's font folder. Empty when not installed.
find_path(VZ_DEBIAN_FONTS_DIR NAMES truetype/dejavu/DejaVuSans.ttf
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES share/fonts NO_DEFAULT_PATH)
if(VZ_DEBIAN_FONTS_DIR)
  set(VZ_DEBIAN_FONTS "${VZ_DEBIAN_FONTS_DIR}")
else()
  set(VZ_DEBIAN_FONTS "")
endif()
