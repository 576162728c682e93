# Keyframed parameters, generated content, and the effect and transition
# registries. Included from this directory's CMakeLists.txt.

find_package(ICU REQUIRED COMPONENTS uc)

target_sources(morvane_models PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/param.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/param_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/generator_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/clip/text_case.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/transition.cpp)
target_link_libraries(morvane_models PUBLIC ICU::uc)

morvane_tests(morvane_models_values_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/param_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/generator_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/transition_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/values_json_test.cpp
  DEPS morvane_models)
