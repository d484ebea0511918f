# Debian's hardening for the programs users get, as dpkg-buildflags gives it
# to a package: the stack protector, fortified C library calls, read-only
# relocations, and with them immediate binding and position-independent
# executables. Every Release build takes it, so every release preset does,
# native or cross. The sanitizer builds do not: _FORTIFY_SOURCE wraps the
# same calls as AddressSanitizer, and their figures are not the users'.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(_brisko_hardening_default ON)
else()
  set(_brisko_hardening_default OFF)
endif()
option(BRISKO_HARDENING "Build with Debian's hardening flags" ${_brisko_hardening_default})
if(NOT BRISKO_HARDENING)
  return()
endif()

# -fPIE for the objects, -pie for the programs.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

add_compile_options(-fstack-protector-strong)
# A toolchain that defines its own level (Ubuntu's) must not make the
# definition below a warning, and so an error.
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
add_link_options(-Wl,-z,relro -Wl,-z,now)
