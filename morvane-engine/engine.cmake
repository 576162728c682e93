# ---------------------------------------------------------------------------
# The engine (the owner of an open project, its history, decoders,
# frame cache, rasteriser and GPU compositor) and the project commands:
# importing media, saving, opening, loading and relinking.
# ---------------------------------------------------------------------------
target_sources(morvane_engine PRIVATE
  src/engine/engine.cpp
  src/engine/import.cpp
  src/action/project.cpp)

morvane_fixture(engine_engine_media SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine/engine_fixtures.sh)

# Import, open, load and relink on an edit context without an engine: no
# GPU, so these also run under the sanitizers.
morvane_tests(morvane_engine_engine_tests
  SOURCES
    tests/engine/project_commands_test.cpp
    tests/engine/engine_test_support.cpp
  DEPS morvane_engine
  FIXTURES engine_engine_media)

# The engine itself builds a GPU context: lavapipe with the validation layer
# and synchronisation validation, and every test fails on a message. The
# rendered-frame tests also use the flat-colour media of the frame rendering
# tests, and their text clips the raster tests' pinned fonts.
# The pictures seen otherwise than stored are compared with FFmpeg's reading
# of the shared geometry fixtures, converted with swscale.
find_package(Vulkan REQUIRED)
pkg_check_modules(MORVANE_ENGINE_TEST_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
morvane_tests(morvane_engine_engine_gpu_tests
  SOURCES
    tests/engine/engine_test.cpp
    tests/engine/engine_render_test.cpp
    tests/engine/seen_picture_test.cpp
    tests/engine/engine_test_support.cpp
    tests/composite/composite_test_support.cpp
  DEPS morvane_engine Vulkan::Vulkan PkgConfig::MORVANE_ENGINE_TEST_SWSCALE
  FIXTURES engine_engine_media engine_composite_media geometry_media
  LABELS gpu
  ENVIRONMENT
    MORVANE_DECODE_THREADS=1
    FONTCONFIG_FILE=${raster_test_fonts}/fonts.conf
    ${MORVANE_GPU_TEST_ENVIRONMENT})
# The validation message counter lives in the compositor's context.
target_include_directories(morvane_engine_engine_gpu_tests PRIVATE ${PROJECT_SOURCE_DIR}/morvane-compositor/src)
