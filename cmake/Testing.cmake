include(GoogleTest)
find_package(GTest)
find_package(benchmark QUIET)

# The emulator that runs the built programs of a cross build ("" natively):
# tests put it in front of every program of this build that they start.
string(REPLACE ";" " " VZ_TEST_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")

# vz_add_test_suite(NAME SOURCES a.cpp b.cpp [LIBS x y] [LABELS threaded])
# One executable per test folder; every test case runs in its own process.
function(vz_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vz_core_all vz_harness GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    VZ_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    VZ_SHARED_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    VZ_TEST_EMULATOR="${VZ_TEST_EMULATOR}")
  add_dependencies(${name} vorazaduz)
  set(labels ${ARG_LABELS})
  list(APPEND labels ${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # The labels are set by a file read after the discovered tests: a list
  # given to PROPERTIES above reaches them split at its ';' (the first label,
  # then the others taken for property names).
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()
