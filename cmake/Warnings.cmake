# Every project target links brisko_warnings so the flags live in one place.
add_library(brisko_warnings INTERFACE)
# g++ 12 takes std::string's operator+ and insert for overlapping copies
# (-Wrestrict; GCC bug 105329, mended in 13), where it inlines them: in the
# arm64 and armhf builds at sites that amd64 builds pass. Off for g++ 12,
# not mended site by site.
target_compile_options(brisko_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${BRISKO_WERROR}>:-Werror>)
