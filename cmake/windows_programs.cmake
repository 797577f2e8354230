# How every Windows program of the project is built: statically linked (only the system's own DLLs
# are needed), and with a wide entry point (wWinMain or wmain) unless it says otherwise.
function(clock_windows_program target)
  cmake_parse_arguments(ARG "NARROW_ENTRY" "" "" ${ARGN})
  if(NOT MSVC)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    if(NOT ARG_NARROW_ENTRY)
      target_link_options(${target} PRIVATE -municode)
    endif()
  endif()
endfunction()
