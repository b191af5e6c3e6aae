find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PULSE libpulse-simple)
find_package(JPEG REQUIRED)

# What the library itself links: the real device-side dependencies.
add_library(vz_deps INTERFACE)
target_link_libraries(vz_deps INTERFACE
  PkgConfig::FREETYPE PkgConfig::PNG JPEG::JPEG
  Threads::Threads ${CMAKE_DL_LIBS})
# libcurl is only compiled against: the first network stream loads it (see
# src/net/CurlLibrary.h).
target_include_directories(vz_deps INTERFACE ${CURL_INCLUDE_DIRS})
# The sound-server client is only compiled against: the audio stand-in loads it
# at its first real-time output (see platform/android/PulseClient.h).
if(PULSE_FOUND)
  target_include_directories(vz_deps INTERFACE ${PULSE_INCLUDE_DIRS})
  target_compile_definitions(vz_deps INTERFACE VZ_HAVE_PULSE=1)
endif()
