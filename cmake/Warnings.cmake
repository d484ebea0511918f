# Every project target links brisko_warnings so the flags live in one place.
add_library(brisko_warnings INTERFACE)
target_compile_options(brisko_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  $<$<BOOL:${BRISKO_WERROR}>:-Werror>)
