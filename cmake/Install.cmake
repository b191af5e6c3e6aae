# What `cmake --install` puts where. The library is a plug-in: an engine
# opens it with dlopen by path, and nothing links it, so it lives in a folder
# of its own under the library directory, not on the loader's search path.
# Next to it, with the build tree's layout, are the stand-in sound and video
# decoder libraries that vzhost and the examples load.
include(CMakePackageConfigHelpers)

set(VZ_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/vorazaduz)
set(VZ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorazaduz)

install(TARGETS vorazaduz LIBRARY DESTINATION ${VZ_INSTALL_PLUGINDIR})
if(TARGET morvasnddec)
  install(TARGETS morvasnddec LIBRARY DESTINATION ${VZ_INSTALL_PLUGINDIR})
endif()
# The working decoders only; the faulty variants serve the test suites.
install(TARGETS videodec_sorenson videodec_on2
        LIBRARY DESTINATION ${VZ_INSTALL_PLUGINDIR}/videodec/standard)
install(TARGETS vzhost sf2dls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vorazaduz DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/vorazaduz/Version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorazaduz)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/integration.md
              ${PROJECT_SOURCE_DIR}/docs/robustness.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package: the headers target, and where the library is.
install(TARGETS vorazaduz_headers EXPORT vorazaduz-targets)
install(EXPORT vorazaduz-targets NAMESPACE vorazaduz:: DESTINATION ${VZ_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorazaduz-config.cmake.in
  ${PROJECT_BINARY_DIR}/vorazaduz-config.cmake
  INSTALL_DESTINATION ${VZ_INSTALL_CMAKEDIR}
  PATH_VARS VZ_INSTALL_PLUGINDIR CMAKE_INSTALL_BINDIR)
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorazaduz-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorazaduz-config.cmake
              ${PROJECT_BINARY_DIR}/vorazaduz-config-version.cmake
        DESTINATION ${VZ_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the .pc file's own place, so the tree
# works wherever it was installed (`cmake --install --prefix`, a package).
file(RELATIVE_PATH VZ_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VZ_PC_TO_PREFIX "${VZ_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorazaduz.pc.in ${PROJECT_BINARY_DIR}/vorazaduz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorazaduz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
