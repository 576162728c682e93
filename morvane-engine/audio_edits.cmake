# ---------------------------------------------------------------------------
# Edits computed from a clip's sound: ducking music under voice clips and
# detecting a media clip's beats.
# ---------------------------------------------------------------------------
target_sources(morvane_engine PRIVATE
  src/action/audio_source.cpp
  src/action/duck.cpp
  src/action/beats.cpp)

# A spoken voice with pauses around it, a music bed and a 120 BPM click track.
morvane_fixture(engine_audio_edits_media
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/audio_edits/audio_edits_fixtures.sh)
morvane_tests(morvane_engine_audio_edits_tests
  SOURCES
    tests/audio_edits/duck_test.cpp
    tests/audio_edits/beats_test.cpp
    tests/audio_edits/audio_edits_support.cpp
    tests/history/history_support.cpp
  DEPS morvane_engine
  FIXTURES engine_audio_edits_media)
target_include_directories(morvane_engine_audio_edits_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/history)

# Noise reduction and the stretcher across cuts, through the export mixer and
# the playback mixer alike.
morvane_components_built(morvane_engine_denoise_cut morvane-playback)
if(morvane_engine_denoise_cut)
  morvane_tests(morvane_engine_denoise_cut_tests
    SOURCES
      tests/audio_edits/denoise_cut_test.cpp
      tests/audio_edits/stretch_cut_test.cpp
      tests/audio_edits/earlier_sound_test.cpp
      tests/audio_edits/audio_edits_support.cpp
      tests/audio_edits/cut_mix_support.cpp
      tests/history/history_support.cpp
    DEPS morvane_engine morvane_playback
    FIXTURES engine_audio_edits_media)
  target_include_directories(morvane_engine_denoise_cut_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/history)
endif()
