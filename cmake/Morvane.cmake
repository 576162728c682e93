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

# Batched compilation: a target's sources compiled a batch at a time, each
# batch one translation unit that includes its files. The test programs'
# files each spend most of their time on the same headers and on the same
# template code instantiated from them (gtest, nlohmann-json, the engine's
# types); compiled together, that work is done once a batch. The worker tests,
# for one, take about a fifth of the CPU time they take file by file.
# "tests" batches the test programs (the program's own sources and its
# libraries compile file by file; of what scripts/run builds only the C++
# that qmlcachegen writes is batched, in morvane-ui/CMakeLists.txt), "all"
# the libraries too (the sanitizer pass), "none" nothing. A file whose own source properties
# set options, definitions or dependencies, or one that moc must see, still
# compiles on its own, and so do the files of a target whose property
# MORVANE_BATCH is OFF. Files that declare the same names go into different
# batches; a batch whose files clash anyway is compiled again file by file
# by cmake/batch_compile.sh, which names the clash.
set(MORVANE_BATCH "tests" CACHE STRING "Which targets compile their sources in batches: tests, all or none")
set_property(CACHE MORVANE_BATCH PROPERTY STRINGS tests all none)
set(MORVANE_BATCH_SIZE 12 CACHE STRING "Most source files in one batch")

# morvane_batch(<target> <kind>): batches <target>'s sources once every
# CMakeLists.txt has run (so sources added after the target was made are
# batched too), when <kind> (tests or all) is batched in this build.
function(morvane_batch target kind)
  if(MORVANE_BATCH STREQUAL "all" OR (MORVANE_BATCH STREQUAL "tests" AND kind STREQUAL "tests"))
    # A deferred call reads its arguments' variables when it runs, so the
    # target's name goes in as text.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL morvane_batch_sources [[${target}]])")
  endif()
endfunction()

# morvane_own_names(<out> <file>): the names a source file declares at its
# outermost level (types, aliases, constants, variables and functions, as
# this tree's format writes them, from the first column), so files that both
# declare one (a `Case`, a frame size `W`, a log target `kTarget`, each in
# its own unnamed namespace) go into different batches. Macro calls and
# member definitions (`Fixture::SetUp`) do not count. A name missed here
# makes a batch fail to compile; cmake/batch_compile.sh then compiles it
# file by file.
function(morvane_own_names out path)
  set(names)
  set(id "[A-Za-z_][A-Za-z0-9_]*")
  # Read as one string and split at line ends by hand: brackets, semicolons
  # and backslashes, which a CMake list takes as its own syntax, become
  # spaces first.
  file(READ ${path} text)
  string(REGEX REPLACE "[][;\\]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "^[A-Za-z]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(TEST|TYPED_TEST|INSTANTIATE_|REGISTER_|namespace|template|using namespace|extern \"C\"|public:|private:|protected:)")
      continue()
    elseif(line MATCHES "^(struct|class|union|enum class|enum struct|enum) +(${id})")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using +(${id}) *=")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "(^|[^:A-Za-z0-9_])(${id}) *(\\(|=|\\{| $)")
      # Kept before the next match clears it.
      set(name ${CMAKE_MATCH_2})
      if(NOT name MATCHES "^[A-Z][A-Z0-9]*_[A-Z0-9_]*$")
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# morvane_write_batches(<out> <dir> [UNIQUE_NAMES] FILES <file>...): writes
# the files' batches into <dir> (batch_0.cpp, ...) and sets <out> to their
# paths. Each file goes, in order, into the first batch that has room and
# declares none of its names (morvane_own_names); with UNIQUE_NAMES (files
# that keep everything in a namespace named after themselves) only room
# counts.
function(morvane_write_batches out batch_dir)
  cmake_parse_arguments(ARG "UNIQUE_NAMES" "" "FILES" ${ARGN})
  set(count 0)
  foreach(path IN LISTS ARG_FILES)
    set(names)
    if(NOT ARG_UNIQUE_NAMES)
      morvane_own_names(names ${path})
    endif()
    set(placed OFF)
    set(index 0)
    while(index LESS count AND NOT placed)
      list(LENGTH batch_${index}_files size)
      set(free ON)
      if(size GREATER_EQUAL MORVANE_BATCH_SIZE)
        set(free OFF)
      endif()
      foreach(name IN LISTS names)
        if(free AND name IN_LIST batch_${index}_names)
          set(free OFF)
        endif()
      endforeach()
      if(free)
        list(APPEND batch_${index}_files ${path})
        list(APPEND batch_${index}_names ${names})
        set(placed ON)
      endif()
      math(EXPR index "${index} + 1")
    endwhile()
    if(NOT placed)
      set(batch_${count}_files ${path})
      set(batch_${count}_names ${names})
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  # A batch includes its files by paths relative to itself, so it reads the
  # same in every checkout and ccache (whose base directory makes the
  # compiler's own paths relative) finds what another checkout compiled.
  set(batches)
  set(index 0)
  while(index LESS count)
    set(content "")
    foreach(path IN LISTS batch_${index}_files)
      file(RELATIVE_PATH relative ${batch_dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
    list(APPEND batches ${batch_dir}/batch_${index}.cpp)
    math(EXPR index "${index} + 1")
  endwhile()
  # A batch left over from an earlier configuration would stay unused; the
  # directory holds only this one's.
  file(GLOB stale ${batch_dir}/batch_*.cpp)
  list(REMOVE_ITEM stale ${batches})
  if(stale)
    file(REMOVE ${stale})
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

function(morvane_batch_sources target)
  get_target_property(wanted ${target} MORVANE_BATCH)
  if(NOT wanted AND NOT wanted MATCHES "NOTFOUND$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(automoc ${target} AUTOMOC)
  set(kept)
  set(batched)
  foreach(source IN LISTS sources)
    set(alone ON)
    if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "\\$<")
      set(alone OFF)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      foreach(property IN ITEMS GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                                OBJECT_DEPENDS SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(alone ON)
        endif()
      endforeach()
      if(NOT alone AND automoc AND EXISTS ${path})
        file(STRINGS ${path} moc_lines REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
        if(moc_lines)
          set(alone ON)
        endif()
      endif()
    endif()
    if(alone)
      list(APPEND kept ${source})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  morvane_write_batches(batches ${binary_dir}/${target}_batches FILES ${batched})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher "")
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
    bash ${PROJECT_SOURCE_DIR}/cmake/batch_compile.sh ${launcher})
endfunction()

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
  morvane_batch(${target} all)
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
  morvane_batch(${target} tests)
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
