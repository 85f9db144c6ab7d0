# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into PREFIX and fails unless each of EXPECTED ("|"-separated, relative to
# PREFIX) is there, no file is installed under an autostart directory, and the installed
# PROGRAM finds its private library.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
string(REPLACE "|" ";" expected "${EXPECTED}")
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB_RECURSE autostart RELATIVE ${PREFIX} ${PREFIX}/*autostart*)
if(autostart)
  message(SEND_ERROR "installed to start for everyone: ${autostart}")
endif()
# A command the library answers, with no data file, display or lock needed.
execute_process(COMMAND ${PREFIX}/${PROGRAM} --import-ics WORKING_DIRECTORY ${PREFIX}
                RESULT_VARIABLE rc ERROR_VARIABLE said)
if(NOT said MATCHES "--import-ics needs a file name")
  message(SEND_ERROR "the installed program does not run its library (${rc}): ${said}")
endif()
