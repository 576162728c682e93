# ---------------------------------------------------------------------------
# Layer resolution and the preview and export frame pipeline: what is on
# screen at one instant (the canvas and preview sizes, the placements shared
# with the viewport's hit-testing, the layers of every track) and its
# rendering into a preview RGBA picture or an export YUV 4:2:0 frame.
# Included by CMakeLists.txt with the edit section, whose components it uses.
# ---------------------------------------------------------------------------
target_sources(morvane_engine PRIVATE
  src/composite/canvas.cpp
  src/composite/resolve.cpp
  src/preview/preview.cpp)

morvane_fixture(engine_composite_media SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/composite_fixtures.sh)

# Sizes, placements and layer resolution need no GPU, so they also run under
# the sanitizers. Text clips use the raster tests' pinned fonts.
morvane_tests(morvane_engine_composite_tests
  SOURCES
    tests/composite/layout_test.cpp
    tests/composite/resolve_test.cpp
    tests/composite/composite_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_composite_media
  ENVIRONMENT MORVANE_DECODE_THREADS=1 FONTCONFIG_FILE=${raster_test_fonts}/fonts.conf)

# Rendered frames on the CPU Vulkan driver with the validation layer on, as
# the compositor's own tests run.
morvane_tests(morvane_engine_render_tests
  SOURCES
    tests/composite/render_test.cpp
    tests/composite/composite_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_composite_media
  LABELS gpu
  ENVIRONMENT
    MORVANE_DECODE_THREADS=1
    FONTCONFIG_FILE=${raster_test_fonts}/fonts.conf
    ${MORVANE_GPU_TEST_ENVIRONMENT})

# Files in each colour standard, previewed and exported on the CPU Vulkan driver and
# compared with FFmpeg's own reading of them.
morvane_fixture(engine_colour_media SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/colour_fixtures.sh)
morvane_tests(morvane_engine_colour_tests
  SOURCES
    tests/composite/colour_test.cpp
    tests/composite/composite_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_colour_media
  LABELS gpu
  ENVIRONMENT
    MORVANE_DECODE_THREADS=2
    ${MORVANE_GPU_TEST_ENVIRONMENT})
