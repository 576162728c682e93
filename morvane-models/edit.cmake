# Editing operations on a project: placing clips, clip properties and
# animated parameters, effects and transitions. Included from this
# directory's CMakeLists.txt.

target_sources(morvane_models PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/edit/cut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/edit/fade_cut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/edit/placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/edit/properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/edit/effects.cpp)

morvane_tests(morvane_models_edit_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit/placement_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit/properties_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit/effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit/random_edit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit/window_test.cpp
  DEPS morvane_models)
