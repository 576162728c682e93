# Clips: the record, its content, transform and crop, its JSON form, its
# timing and where its picture lands on the canvas. Included from this
# directory's CMakeLists.txt.

target_sources(morvane_models PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/clip_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/layer_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/timing.cpp)

morvane_tests(morvane_models_clip_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/clip/clip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/clip/clip_json_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/clip/clip_timing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/clip/layer_placement_test.cpp
  DEPS morvane_models)
