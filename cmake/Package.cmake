# `cpack -G DEB` in the build folder packs what `cmake --install` installs
# into one Debian package, vorazaduz_VERSION_ARCH.deb, for the prefix /usr.
# Its dependencies are those of the installed binaries, found by
# dpkg-shlibdeps (dpkg-dev).
set(VZ_PACKAGE_MAINTAINER "vorazaduz developers <maintainers@vorazaduz.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vorazaduz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "platform-integration library of a vector-animation player engine")
set(CPACK_PACKAGE_DESCRIPTION
    "vorazaduz.so is loaded by the player engine with dlopen and fills its function tables with URL streams, a shared-object store, sound and a melody synthesizer, device text, image decoding, sockets, files, device and time services and native video decoder loading. The package holds the library with stand-in sound and video decoder libraries, the public headers with a CMake package and a pkg-config file, the vzhost and sf2dls tools, the integration guide and the examples.")
set(CPACK_PACKAGE_CONTACT ${VZ_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at the first network stream, not linked, so
# dpkg-shlibdeps cannot see it; 7.85 brought the protocol-list options the
# streams set.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")

# `cpack --config CPackSourceConfig.cmake`: the sources without build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "__pycache__")

include(CPack)
