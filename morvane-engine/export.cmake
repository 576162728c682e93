# ---------------------------------------------------------------------------
# Export: the export loop (frames rendered at canvas size, encoded to H.264
# and AAC, progress and cancellation) and its audio mixer.
# ---------------------------------------------------------------------------
target_sources(morvane_engine PRIVATE
  src/export/export_stages.cpp
  src/export/export_loop.cpp
  src/export/export_mixer.cpp)

morvane_fixture(engine_export_media SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/export/export_fixtures.sh)

# The mixer and the settings need no GPU, so they also run under the
# sanitizers.
morvane_tests(morvane_engine_export_tests
  SOURCES
    tests/export/mixer_test.cpp
    tests/export/fade_cut_test.cpp
    tests/export/config_test.cpp
    tests/export/export_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_export_media)

# End to end through the GPU, on the CPU Vulkan driver with the validation
# layer, like the compositor's own tests.
morvane_tests(morvane_engine_export_gpu_tests
  SOURCES
    tests/export/export_test.cpp
    tests/export/file_timing_test.cpp
    tests/export/export_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_export_media
  LABELS gpu
  ENVIRONMENT
    ${MORVANE_GPU_TEST_ENVIRONMENT}
    MORVANE_DECODE_THREADS=2)
# The project files kept beside the tests, as earlier versions wrote them;
# only the file that reads them is given their path (a definition holding the
# checkout's path differs in every clone, and ccache misses what it reaches).
set_property(SOURCE tests/export/file_timing_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  MORVANE_EXPORT_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/export")
