# Builds the fixture project in gui_halves/ with the real cmake/ZkTargets.cmake
# and checks what went where: the widget half is its own library that links,
# the headless library and the headless test suite hold nothing from gui/, and
# a gui/ folder without sources makes no target.
# cmake -DZK_ROOT=<source root> -DWORK=<folder> -DGENERATOR=<g> -DMAKE_PROGRAM=<p>
#       -DCXX=<compiler> [-DLAUNCHER=<ccache>] -P gui_halves.cmake
# The folder is kept between runs: configuring again re-reads the fixture and
# ZkTargets.cmake, and only the compiler checks are saved.
set(launcher "")
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ZK_ROOT}/tests/layout/gui_halves -B ${WORK} -G ${GENERATOR}
          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
          -DCMAKE_BUILD_TYPE=Debug -DZK_ROOT=${ZK_ROOT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fixture failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --parallel 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fixture failed:\n${out}")
endif()
include(${WORK}/built.cmake)

set(faults "")
if(NOT GUI_HALVES STREQUAL "zk_campaigns_gui")
  string(APPEND faults "widget halves made: '${GUI_HALVES}', expected only zk_campaigns_gui\n")
endif()
if(LOGVIEW_GUI_MADE)
  string(APPEND faults "a gui/ folder holding only a header made zk_logview_gui\n")
endif()

# file | symbol | whether the file defines it
set(cases
  "HEADLESS_LIB|zk_probe_headless|1"
  "HEADLESS_LIB|zk_probe_gui|0"
  "GUI_LIB|zk_probe_gui|1"
  "GUI_LIB|zk_probe_headless|0"
  "HEADLESS_TESTS|zk_probe_headless_case|1"
  "HEADLESS_TESTS|zk_probe_gui_case|0")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 symbol)
  list(GET case 2 expected)
  execute_process(COMMAND ${NM} --defined-only ${${file}}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND faults "nm ${${file}} failed: ${err}\n")
    continue()
  endif()
  if(symbols MATCHES " T ${symbol}\n")
    set(found 1)
  else()
    set(found 0)
  endif()
  if(NOT found EQUAL expected)
    if(expected)
      string(APPEND faults "${file} (${${file}}) lacks ${symbol}\n")
    else()
      string(APPEND faults "${file} (${${file}}) holds ${symbol}\n")
    endif()
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "widget halves: own target zk_campaigns_gui links; headless library and suite hold no gui/ code")
