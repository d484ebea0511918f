# What `cmake --install` puts in place: the two programs and the shell
# completions. The completion scripts are made at build time by running the
# built brisko, so they always say what it does.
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

add_custom_target(brisko_install_files ALL DEPENDS ${_brisko_generated})
