# How every Windows program of the project is built: for Windows 7 SP1 and later (the headers
# declare nothing newer), statically linked (only the system's own DLLs are needed), and with a wide
# entry point (wWinMain or wmain) unless it says otherwise.
set(CLOCK_WINDOWS_TARGET_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

function(clock_windows_program target)
  target_compile_definitions(${target} PRIVATE ${CLOCK_WINDOWS_TARGET_DEFINITIONS})
  cmake_parse_arguments(ARG "NARROW_ENTRY" "" "" ${ARGN})
  if(NOT MSVC)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    if(NOT ARG_NARROW_ENTRY)
      target_link_options(${target} PRIVATE -municode)
    endif()
  endif()
endfunction()
