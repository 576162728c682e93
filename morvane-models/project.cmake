# Tracks, the timeline, the project with its media pool and metadata, and
# the project file. Included from this directory's CMakeLists.txt.

target_sources(morvane_models PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/project/track.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/project/timeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/project/media.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/project/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/project/project_file.cpp)

morvane_tests(morvane_models_project_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/project/track_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/project/timeline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/project/project_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/project/project_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/project/fuzz_corpus_test.cpp
  DEPS morvane_models)
# Each path goes to the one file that reads it, not to the whole target: a
# definition holding the checkout's path differs in every clone, and would
# make ccache miss every file it reaches.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/tests/project/fuzz_corpus_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  MORVANE_FUZZ_CORPUS_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/fuzz_corpus")

# Fuzz target of the project loader, off by default:
#   cmake -S . -B build/project-fuzz -G Ninja -DMORVANE_MODELS_FUZZ=ON -DMORVANE_SANITIZE=ON \
#         -DMORVANE_COMPONENTS="morvane-support;morvane-models"
#   build/project-fuzz/morvane-models/morvane_models_project_fuzz <corpus dir> \
#         morvane-models/tests/fuzz_corpus -max_total_time=600
# Under Clang it is a plain -fsanitize=fuzzer build. Under GCC the model
# library is compiled with trace-pc and trace-cmp coverage and linked with
# libFuzzer from Debian's libclang-rt-14-dev through a small bridge that turns
# GCC's block callbacks into libFuzzer's counters.
option(MORVANE_MODELS_FUZZ "Build the project loader's fuzz target" OFF)
if(MORVANE_MODELS_FUZZ)
  add_executable(morvane_models_project_fuzz ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/project_load_fuzz.cpp)
  target_compile_options(morvane_models_project_fuzz PRIVATE ${MORVANE_WARNINGS})
  target_link_libraries(morvane_models_project_fuzz PRIVATE morvane_models)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(morvane_models PRIVATE -fsanitize=fuzzer-no-link)
    target_compile_options(morvane_models_project_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(morvane_models_project_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    find_file(MORVANE_LIBFUZZER_ARCHIVE libclang_rt.fuzzer-x86_64.a
      PATHS /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux /usr/lib/llvm-14/lib/clang/14/lib/linux
      REQUIRED)
    set(coverage -fsanitize-coverage=trace-pc,trace-cmp)
    target_compile_options(morvane_models PRIVATE ${coverage})
    target_compile_options(morvane_models_project_fuzz PRIVATE ${coverage})
    set(bridge ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/gcc_coverage_bridge.cpp)
    target_sources(morvane_models_project_fuzz PRIVATE ${bridge})
    # The bridge is the coverage callback: instrumenting it would recurse.
    set_source_files_properties(${bridge} PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-pc,trace-cmp")
    target_link_libraries(morvane_models_project_fuzz PRIVATE ${MORVANE_LIBFUZZER_ARCHIVE} pthread)
    target_link_options(morvane_models_project_fuzz PRIVATE -Wl,--allow-multiple-definition)
  endif()
endif()
