# Native build: the core's unit tests and benchmarks that need no window system, or, with
# CLOCK_FUZZ, the libFuzzer targets over an instrumented core.
if(CLOCK_FUZZ)
  target_compile_options(clock_core PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*.cpp)
  foreach(src ${FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE clock_core)
  endforeach()
  return()
endif()

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_SOURCES})
target_link_libraries(unit_tests PRIVATE clock_core GTest::gtest_main Threads::Threads)
target_compile_definitions(unit_tests PRIVATE CLOCK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
add_test(NAME unit_tests COMMAND unit_tests)

file(GLOB NATIVE_BENCH_SOURCES CONFIGURE_DEPENDS bench/native_*.cpp)
foreach(src ${NATIVE_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE clock_core Threads::Threads)
endforeach()

