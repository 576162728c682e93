# Shared build settings for every Morvane component.

set(MORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# The CI build turns every warning into an error, so none lands unnoticed.
option(MORVANE_WERROR "Treat compiler warnings as errors" OFF)
if(MORVANE_WERROR)
  list(APPEND MORVANE_WARNINGS -Werror)
endif()

# Generated media fixtures. Builds of one tree can share a directory (the
# scripts skip files that exist), so the sanitizer pass reuses the release
# pass's fixtures instead of encoding them again.
set(MORVANE_FIXTURE_DIR "${CMAKE_BINARY_DIR}/fixtures" CACHE PATH "Where the tests' generated media go")

# Extra compile options for the test programs' own sources and for the C++
# that qmlcachegen writes from the QML files. The release pass of
# scripts/test compiles these at -O1: the tests' assertions and the compiled
# bindings run just as well, and those two groups are about half of that
# pass's compile time.
set(MORVANE_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the test programs' sources")
set(MORVANE_QMLCACHE_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the C++ compiled from QML")

if(MORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# morvane_library(<target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A component library: headers in include/, sources in src/.
function(morvane_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# morvane_tests(<target> SOURCES ... DEPS ... [FIXTURES ...] [LABELS ...] [ENVIRONMENT ...])
# A GoogleTest executable whose cases CTest discovers one by one.
# Executables labelled gpu are left out of the default build, and their cases
# out of CTest, when MORVANE_GPU_TESTS is off (the sanitizer build, where the
# CPU Vulkan driver cannot run).
function(morvane_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FIXTURES;LABELS;ENVIRONMENT" ${ARGN})
  set(skipped OFF)
  if("gpu" IN_LIST ARG_LABELS AND NOT MORVANE_GPU_TESTS)
    set(skipped ON)
  endif()
  if(skipped)
    add_executable(${target} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  else()
    add_executable(${target} ${ARG_SOURCES})
  endif()
  target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS} ${MORVANE_TEST_COMPILE_OPTIONS})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  # Every test program may use the shared test helpers of morvane-support.
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} $<TARGET_NAME_IF_EXISTS:morvane_support_test>
    GTest::gtest GTest::gmock GTest::gtest_main)
  if(skipped)
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${target}_TESTS)
  # gtest_discover_tests flattens list-valued properties, so the environment
  # (a list of NAME=value entries), fixtures and labels are applied after
  # discovery instead.
  set(env "MORVANE_FIXTURES=${MORVANE_FIXTURE_DIR}" ${ARG_ENVIRONMENT})
  set(props "ENVIRONMENT \"${env}\"")
  if(ARG_FIXTURES)
    string(APPEND props " FIXTURES_REQUIRED \"${ARG_FIXTURES}\"")
  endif()
  if(ARG_LABELS)
    string(APPEND props " LABELS \"${ARG_LABELS}\"")
  endif()
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${env_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ${props})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# morvane_fixture(<name> SCRIPT <script>): a CTest set-up step that generates
# media fixtures into ${MORVANE_FIXTURE_DIR} before the tests that
# require <name> run. The script gets the output directory as its argument
# and should skip files that already exist; it sources the shared helpers of
# cmake/fixture_lib.sh through $MORVANE_FIXTURE_LIB.
function(morvane_fixture name)
  cmake_parse_arguments(ARG "" "SCRIPT" "" ${ARGN})
  add_test(NAME fixture_${name}
    COMMAND bash ${ARG_SCRIPT} ${MORVANE_FIXTURE_DIR})
  set_tests_properties(fixture_${name} PROPERTIES FIXTURES_SETUP ${name}
    ENVIRONMENT MORVANE_FIXTURE_LIB=${PROJECT_SOURCE_DIR}/cmake/fixture_lib.sh)
endfunction()

# The environment of every test that needs a GPU: the CPU Vulkan driver
# (lavapipe) with the validation layer and synchronisation validation on, so
# that any misuse is reported; those tests fail on any message.
set(MORVANE_GPU_TEST_ENVIRONMENT
  VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
  VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
  VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT)

# morvane_components_built(<out> <component>...): sets <out> to ON when every
# listed component is part of this build (always, when MORVANE_COMPONENTS is
# empty), so a section that needs them can be left out of a subset build.
function(morvane_components_built out)
  set(result ON)
  if(NOT MORVANE_COMPONENTS STREQUAL "")
    foreach(dep IN LISTS ARGN)
      if(NOT dep IN_LIST MORVANE_COMPONENTS)
        set(result OFF)
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
