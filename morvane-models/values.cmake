# Keyframed parameters, generated content, and the effect and transition
# registries. Included from this directory's CMakeLists.txt.

find_package(ICU REQUIRED COMPONENTS uc)

target_sources(morvane_models PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/values/param.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/param_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/generator_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/text_case.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/values/transition.cpp)
target_link_libraries(morvane_models PUBLIC ICU::uc)

morvane_tests(morvane_models_values_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/values/param_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/values/generator_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/values/effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/values/transition_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/values/values_json_test.cpp
  DEPS morvane_models)
