# Fails when the program PROGRAM loads a Qt library or fontconfig (read from ldd): the evaluation
# core and its tests build and run without any window library.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
string(REGEX MATCHALL "[^\n\t ]*(libQt|libfontconfig|libxcb|libGL)[^\n\t ]*" found "${libraries}")
if(found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}")
endif()
if(NOT libraries MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "ldd ${PROGRAM} lists no libstdc++, so its output says nothing: ${libraries}")
endif()
message(STATUS "${PROGRAM}: no Qt, fontconfig, xcb or GL library")
