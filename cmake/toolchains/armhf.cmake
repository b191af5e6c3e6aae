# Cross-build for 32-bit ARM (hard-float) with Debian's cross compiler
# (g++-arm-linux-gnueabihf) against the armhf multiarch libraries
# (dpkg --add-architecture armhf; the -dev:armhf packages), and run the built
# programs under user-mode qemu-arm:
#   cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "pkg-config for armhf")

# 64-bit file offsets and inode numbers: files over 2 GiB, and directory
# listings and stat results that carry 64-bit values (as a 64-bit kernel
# hands them to an emulated process) instead of failing with EOVERFLOW.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

# The multiarch libraries depend on others in the same folders; the cross
# linker looks only in its own copy of the C library's folders by itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,-rpath-link,/usr/lib/arm-linux-gnueabihf:/lib/arm-linux-gnueabihf")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# Programs run with the multiarch runtime (libc6:armhf's /lib/ld-linux-armhf.so.3
# and /lib/arm-linux-gnueabihf), not with the cross compiler's own copy of the
# C library under /usr/arm-linux-gnueabihf: there, threaded programs crash in
# pthread_create.
find_program(VZ_QEMU_ARM qemu-arm)
if(NOT VZ_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found: install Debian's qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VZ_QEMU_ARM})
