# Windows build: clock.exe, the Win32 layer, its tests, the test fixtures and the Wine-side benchmarks.
# Everything is linked statically so the programs need only the system's own DLLs.
if(NOT MSVC)
  add_compile_options(-municode)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Programs with a wide entry point (wWinMain or wmain); the GoogleTest runner has a plain main.
  set(WIDE_ENTRY -municode)
endif()
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
set(WIN32_LIBS user32 gdi32 comdlg32 comctl32 shell32 shlwapi ws2_32 advapi32 ole32)

file(GLOB WIN32_LAYER_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(clock_win32 STATIC ${WIN32_LAYER_SOURCES})
target_link_libraries(clock_win32 PUBLIC clock_core ${WIN32_LIBS})

file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
add_executable(clock WIN32 ${APP_SOURCES} src/app/clock.rc)
target_link_libraries(clock PRIVATE clock_win32)
target_link_options(clock PRIVATE ${WIDE_ENTRY})

# GoogleTest from Debian's source package, compiled with this toolchain.
set(GTEST_SRC_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(EXISTS ${GTEST_SRC_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SRC_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*.cpp)
  if(WIN32_TEST_SOURCES)
    add_executable(win32_tests ${WIN32_TEST_SOURCES})
    target_link_libraries(win32_tests PRIVATE clock_win32 gtest_main)
    add_test(NAME win32_tests COMMAND win32_tests)
  endif()
endif()

# Stand-ins for the outside world and the probe that reads what only Win32 can see.
file(GLOB HELPER_PROGRAMS CONFIGURE_DEPENDS tests/fixtures/*.cpp tests/e2e/*.cpp)
foreach(src ${HELPER_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${WIN32_LIBS})
  target_link_options(${name} PRIVATE ${WIDE_ENTRY})
endforeach()

file(GLOB WINE_BENCH_SOURCES CONFIGURE_DEPENDS bench/wine_*.cpp)
foreach(src ${WINE_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE clock_win32)
  target_link_options(${name} PRIVATE ${WIDE_ENTRY})
endforeach()

# End-to-end tests: shell scripts that drive the real program from outside. The test command starts
# Xvfb, a window manager and the Wine prefix before ctest and stops them after.
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS tests/e2e/test_*.sh)
foreach(script ${E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script})
  set_tests_properties(e2e_${name} PROPERTIES
    RUN_SERIAL TRUE TIMEOUT 300
    ENVIRONMENT "CLOCK_BUILD_DIR=${CMAKE_BINARY_DIR};CLOCK_SOURCE_DIR=${CMAKE_SOURCE_DIR};CLOCK_FEE_HOST=${CLOCK_FEE_HOST};CLOCK_SITE_HOST=${CLOCK_SITE_HOST}")
endforeach()
