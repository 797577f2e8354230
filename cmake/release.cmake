# The downloadable clock.exe (preset release): built for size, and byte for byte the same from the same
# commit wherever and whenever it is built. Included by the top-level CMakeLists.txt when CLOCK_RELEASE
# is on, before any target is made, so the core, the Win32 layer and the program all get it.
if(MSVC)
  return()
endif()

add_compile_options(
  # One section per function and per object, so that the linker can drop the ones nothing calls.
  -ffunction-sections -fdata-sections
  # No build paths in the program (__FILE__ in the libraries' assertions, say): the source and build
  # folders are named by fixed words instead.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build -ffile-prefix-map=${CMAKE_SOURCE_DIR}=src
)
add_link_options(
  -Wl,--gc-sections
  -s                          # no symbol table: the program is not debugged from the download
  -Wl,--no-insert-timestamp   # the PE header's time stamp would differ between two builds
)
