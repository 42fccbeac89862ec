# Helpers that keep every folder's CMakeLists.txt to a few lines.

# zk_library(<name> DEPS <targets...>)
# One static library per source folder, built from every .cpp below it.
# Sources are globbed so that adding a file does not touch shared build files.
# The folder's gui/ subfolder is left out: it is the widget half, which
# zk_gui_halves() builds once zk_ui exists, so the headless library and its
# tests build without widgets.
function(zk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  zk_gui_sources(gui_srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(gui_srcs)
    list(REMOVE_ITEM srcs ${gui_srcs})
    # Only headers there make no widget half.
    set(gui_cpps ${gui_srcs})
    list(FILTER gui_cpps INCLUDE REGEX "\\.cpp$")
    if(gui_cpps)
      set_property(GLOBAL APPEND PROPERTY ZK_GUI_HALF_OF ${name})
    endif()
  endif()
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder without sources yet: keep the target so dependents link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  zk_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zk_unity(<target>)
# Compiles the target's sources in batches of eight files: the standard,
# Qt, GoogleTest and our own headers are parsed once per batch instead of
# once per file, which more than halves a cold build. Names at file scope
# (also in unnamed namespaces) must therefore be unique within a target, and
# a file-scope using-directive reaches the files after it in its batch.
# ZK_UNITY_BATCH=0 puts each target in one batch, which shows every clash
# of names at once.
set(ZK_UNITY_BATCH 8 CACHE STRING "Source files per unity batch (0: one batch per target)")
function(zk_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ZK_UNITY} UNITY_BUILD_BATCH_SIZE ${ZK_UNITY_BATCH})
endfunction()

# zk_gui_sources(<out> <folder>): the widget half's files below <folder>/gui/.
function(zk_gui_sources out folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/gui/*.cpp ${folder}/gui/*.h)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# zk_gui_halves()
# The widget half of every headless folder made so far with zk_library: the
# sources below <folder>/gui/ become <name>_gui (zk_campaigns_gui, ...) over the
# headless library, zk_ui and Qt Widgets. Call it in GUI builds only, once
# zk_ui exists; the program links every half listed in ZK_GUI_HALVES.
function(zk_gui_halves)
  get_property(headless GLOBAL PROPERTY ZK_GUI_HALF_OF)
  foreach(name IN LISTS headless)
    get_target_property(dir ${name} SOURCE_DIR)
    zk_gui_sources(srcs ${dir})
    add_library(${name}_gui STATIC ${srcs})
    zk_unity(${name}_gui)
    target_link_libraries(${name}_gui PUBLIC ${name} zk_ui Qt6::Widgets)
    set_property(GLOBAL APPEND PROPERTY ZK_GUI_HALVES ${name}_gui)
  endforeach()
endfunction()

# zk_tests(<label> DEPS <targets...>)
# One GoogleTest executable per test folder; every test case is registered
# with CTest and labelled with the folder name (ctest -L <label>).
function(zk_tests label)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A gui/ subfolder holds the widget half's tests, a suite of their own
  # (tests/<folder>/gui/CMakeLists.txt, added in GUI builds only): the
  # headless suite must build without widgets.
  file(GLOB_RECURSE gui_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  if(gui_srcs)
    list(REMOVE_ITEM srcs ${gui_srcs})
  endif()
  if(NOT srcs)
    return()
  endif()
  set(exe tests_${label})
  add_executable(${exe} ${srcs})
  # In batches like the libraries: names at file scope must be unique within
  # a folder's tests.
  zk_unity(${exe})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} zk_testsupport zk_testmain GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    ZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZK_TEST_TARGETS ${exe})
  # CTest starts each case with the test shortcut preloaded, so the main
  # need not start the process a second time to load it (half a second per
  # case under the sanitizers).
  # Listing a suite's cases is part of every CTest run; on a busy machine a
  # large sanitizer-built suite takes longer than the default five seconds.
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${label} ${ZK_TEST_PRELOAD_PROPERTY})
endfunction()

# zk_fuzzer(<name> SOURCES <files> DEPS <targets>)
# libFuzzer target; built only with -DZK_FUZZ=ON and clang. CI runs each for a
# bounded time (see scripts/test).
function(zk_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ZK_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # The harness runs in libFuzzer's loop for the whole budget: it keeps the
  # build's optimisation where the suites' code goes without.
  get_target_property(opts ${name} COMPILE_OPTIONS)
  if(opts AND ZK_TEST_CODE_FLAGS)
    list(REMOVE_ITEM opts ${ZK_TEST_CODE_FLAGS})
    set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "${opts}")
  endif()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZK_FUZZERS ${name})
endfunction()

# zk_benchmark(<name> SOURCES <files> DEPS <targets>)
function(zk_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()
