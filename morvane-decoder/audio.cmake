# The audio half of morvane_decoder: reader, MP3 seek index, waveform peaks,
# beat detection, ducking envelope, noise reduction and time-stretching.
# Included at the end of this directory's CMakeLists.txt.

find_package(PkgConfig REQUIRED)
pkg_check_modules(MORVANE_AUDIO_LIBS REQUIRED IMPORTED_TARGET
  libswresample libavformat libavcodec libavutil rubberband speexdsp kissfft-float)

target_sources(morvane_decoder PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/beats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/damage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/denoise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/ducking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/mp3_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/peaks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/stretch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/audio/suppressor.cpp)
target_link_libraries(morvane_decoder PRIVATE PkgConfig::MORVANE_AUDIO_LIBS)

morvane_fixture(decoder_audio_media SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tests/audio/audio_fixtures.sh)

morvane_tests(morvane_decoder_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/fixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/beats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/ducking_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/denoise_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/stretch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/peaks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/av_origin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audio/timeline_test.cpp
  DEPS morvane_decoder PkgConfig::MORVANE_AUDIO_LIBS
  FIXTURES decoder_audio_media)
