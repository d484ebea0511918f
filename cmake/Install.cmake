# What `cmake --install` puts in place: the two programs, the man page and
# the shell completions. The man page and the completion scripts are made at
# build time by running the built brisko, so they always say what it does; a
# cross build runs it under the emulator (cmake/Runnable.cmake).
include(GNUInstallDirs)

install(TARGETS brisko brisko-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_brisko_generated)

# Installs `brisko completion <shell>` as <folder>/<file> under the data dir.
function(brisko_install_completion shell folder file)
  set(script ${CMAKE_BINARY_DIR}/completions/${shell}/${file})
  add_custom_command(OUTPUT ${script}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${BRISKO_RUN_brisko} -DSHELL=${shell}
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

# Installs the man page of program, made from its help and docs/<program>.h2m.
function(brisko_install_man_page program name)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${BRISKO_RUN_${program}}
            -DHELP2MAN=${HELP2MAN_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE}
            -DVERSION=${PROJECT_VERSION} "-DNAME=${name}"
            -DINCLUDE=${PROJECT_SOURCE_DIR}/docs/${program}.h2m
            -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
            ${PROJECT_SOURCE_DIR}/docs/${program}.h2m
    COMMENT "Generating the man page ${program}(1)"
    VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(_brisko_generated ${_brisko_generated} ${page} PARENT_SCOPE)
endfunction()

if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE)
  set(BRISKO_MAN_PAGE ON)
  brisko_install_man_page(brisko "Control Daikin AC devices")
  brisko_install_man_page(brisko-sim "simulated Daikin air-conditioner unit")
else()
  set(BRISKO_MAN_PAGE OFF)
  message(WARNING "help2man or gzip not found: the man pages brisko(1) and brisko-sim(1) "
                  "are neither built nor installed (Debian packages help2man, gzip)")
endif()

add_custom_target(brisko_install_files ALL DEPENDS ${_brisko_generated})
