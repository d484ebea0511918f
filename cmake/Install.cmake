# What `cmake --install` puts in place: the two programs, the man page and
# the shell completions. The man page and the completion scripts are made at
# build time by running the built brisko, so they always say what it does.
include(GNUInstallDirs)

install(TARGETS brisko brisko-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_brisko_generated)

# Installs `brisko completion <shell>` as <folder>/<file> under the data dir.
function(brisko_install_completion shell folder file)
  set(script ${CMAKE_BINARY_DIR}/completions/${shell}/${file})
  add_custom_command(OUTPUT ${script}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:brisko> -DSHELL=${shell}
            -DOUTPUT=${script} -P ${PROJECT_SOURCE_DIR}/cmake/GenerateCompletion.cmake
    DEPENDS brisko ${PROJECT_SOURCE_DIR}/cmake/GenerateCompletion.cmake
    COMMENT "Generating the ${shell} completion script"
    VERBATIM)
  install(FILES ${script} DESTINATION ${CMAKE_INSTALL_DATADIR}/${folder})
  set(_brisko_generated ${_brisko_generated} ${script} PARENT_SCOPE)
endfunction()

# The folders each shell searches for completions that packages install.
brisko_install_completion(bash bash-completion/completions brisko)
brisko_install_completion(zsh zsh/vendor-completions _brisko)
brisko_install_completion(fish fish/vendor_completions.d brisko.fish)

find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE)
  set(BRISKO_MAN_PAGE ON)
  set(_brisko_man ${CMAKE_BINARY_DIR}/man/brisko.1.gz)
  add_custom_command(OUTPUT ${_brisko_man}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:brisko>
            -DHELP2MAN=${HELP2MAN_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE}
            "-DNAME=Control Daikin AC devices"
            -DINCLUDE=${PROJECT_SOURCE_DIR}/docs/brisko.h2m
            -DOUTPUT=${_brisko_man} -P ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    DEPENDS brisko ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
            ${PROJECT_SOURCE_DIR}/docs/brisko.h2m
    COMMENT "Generating the man page brisko(1)"
    VERBATIM)
  install(FILES ${_brisko_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND _brisko_generated ${_brisko_man})
else()
  set(BRISKO_MAN_PAGE OFF)
  message(WARNING "help2man or gzip not found: the man page brisko(1) is neither "
                  "built nor installed (Debian packages help2man, gzip)")
endif()

add_custom_target(brisko_install_files ALL DEPENDS ${_brisko_generated})
