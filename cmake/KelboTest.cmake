# kelbo_add_test(NAME source.cpp LIBS lib... LABELS label... [QT] [ENV VAR=value...] [TIMEOUT s])
# Adds a GoogleTest (or, with QT, a Qt Test) executable and registers it with CTest in one line.
find_package(GTest REQUIRED)

function(kelbo_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  # Under AddressSanitizer, what system libraries keep to the end is not reported as a leak.
  set(env "QT_QPA_PLATFORM=offscreen" "KELBO_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp" ${T_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
