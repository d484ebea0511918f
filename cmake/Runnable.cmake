# How the build and its tests run the programs it builds. Natively, the
# program itself. In a cross build, a wrapper script of the program's name
# in build/emulated/ that runs it under the toolchain's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR): help2man, the completion generator, the
# shells of the completion tests and the test harness start it as they would
# the program, and none of them needs binfmt_misc.
#
# brisko_runnable(target) sets BRISKO_RUN_<target> to that path (a generator
# expression natively).
function(brisko_runnable target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(BRISKO_RUN_${target} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(words)
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR ITEMS "$<TARGET_FILE:${target}>")
    string(APPEND words " '${word}'")
  endforeach()
  set(wrapper ${CMAKE_BINARY_DIR}/emulated/${target})
  file(GENERATE OUTPUT ${wrapper}
    CONTENT "#!/bin/sh\n# ${target}, built for ${CMAKE_SYSTEM_PROCESSOR}, under the emulator.\nexec${words} \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  set(BRISKO_RUN_${target} ${wrapper} PARENT_SCOPE)
endfunction()
