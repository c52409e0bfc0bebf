# eclipsefit_add_test(<name> [QT | GUI] [PROGRAM] [DATA] SOURCES ... LIBS ...): one GoogleTest
# program, registered with CTest. PROGRAM: the test runs the built program, named by
# ECLIPSEFIT_EXECUTABLE and built before it; DATA: ECLIPSEFIT_DATA_DIR names the data folder (the
# sample, the title text). GUI tests run on Qt's offscreen platform. CTest runs every test case as its own
# process, in parallel: a test that writes files works in a temporary directory of its own.
# With QT, the program's main creates a QApplication (offscreen) before running the tests.
# GUI is QT for tests that draw, run event loops and open windows and dialogs: every test case has
# a time limit of its own, well below the one make test gives all cases. A dialog left waiting ends
# its test within seconds (modal_dialog_watch.h); anything else that stalls a GUI test ends it at
# this limit, which allows for the sanitizer build on a busy machine.
set(ECLIPSEFIT_GUI_TEST_TIMEOUT 120)
function(eclipsefit_add_test name)
  cmake_parse_arguments(ARG "QT;GUI;PROGRAM;DATA" "" "SOURCES;LIBS" ${ARGN})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_QT OR ARG_GUI)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  # The helpers shared by the tests of every folder (temporary directory, long double closeness,
  # failing disks, the modal dialog watch, the evaluation tests' file helpers).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_PROGRAM)
    target_compile_definitions(${name} PRIVATE ECLIPSEFIT_EXECUTABLE="$<TARGET_FILE:eclipsefit>")
    add_dependencies(${name} eclipsefit)
  endif()
  if(ARG_DATA)
    target_compile_definitions(${name} PRIVATE ECLIPSEFIT_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  endif()
  if(ARG_GUI)
    list(APPEND properties TIMEOUT ${ECLIPSEFIT_GUI_TEST_TIMEOUT})
  endif()
  if(TARGET eclipsefit_sanitizer_options)
    target_link_libraries(${name} PRIVATE eclipsefit_sanitizer_options)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()
