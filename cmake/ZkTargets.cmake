# Helpers that keep every folder's CMakeLists.txt to a few lines.

# zk_library(<name> DEPS <targets...>)
# One static library per source folder, built from every .cpp below it.
# Sources are globbed so that adding a file does not touch shared build files.
function(zk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/gui/")   # widget halves are their own targets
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
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zk_tests(<label> DEPS <targets...>)
# One GoogleTest executable per test folder; every test case is registered
# with CTest and labelled with the folder name (ctest -L <label>).
function(zk_tests label)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe tests_${label})
  add_executable(${exe} ${srcs})
  # The suites compile in batches of a few files: GoogleTest and our headers
  # are parsed once per batch instead of once per file, which roughly halves
  # the suites' share of a cold build. Names at file scope (also in unnamed
  # namespaces) must therefore be unique within a folder's tests.
  set_target_properties(${exe} PROPERTIES UNITY_BUILD ${ZK_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} zk_testsupport zk_testmain GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    ZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZK_TEST_TARGETS ${exe})
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label})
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
