# Debian package of what cmake/Install.cmake installs, and a tarball of it
# for systems without dpkg; from a release build folder: cpack (both),
# cpack -G DEB or cpack -G TGZ.
set(BRISKO_PACKAGE_MAINTAINER "brisko maintainers <maintainers@brisko.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
# The package's own revision of the release: a new one for every package of
# the same release, back to 1 with a new release.
set(BRISKO_PACKAGE_REVISION 1)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME brisko)
set(CPACK_PACKAGE_CONTACT "${BRISKO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find and control Daikin air conditioners on the local network")
set(CPACK_PACKAGE_DESCRIPTION
    "brisko finds Daikin air-conditioner units on the local network by UDP
broadcast, or works on the one unit it is given, and reads or switches them
through the units' own local HTTP interface. It is a single command for the
shell, cron and home-automation scripts: status prints each unit's identity,
settings, sensor readings and today's energy use; on and off switch units,
optionally with a new temperature, mode and fan rate; serve reads every unit
on its own timer and answers Prometheus, with a status page, and runs as
the systemd service brisko.service, which the package neither enables nor
starts.

The package also holds brisko-sim, a simulated unit to try brisko on.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRISKO_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps derives Depends from what the programs really link: glibc.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The Debian architecture of the package: the machine's own, unless a cross
# toolchain file (cmake/toolchains) named the target's.
if(NOT BRISKO_DEBIAN_ARCH)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE BRISKO_DEBIAN_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BRISKO_DEBIAN_ARCH})

# The Debian source, as "name (= version)", of the package whose control
# paragraph is in the file control: a package that scripts/deps unpacked for
# a cross build instead of installing it.
function(brisko_unpacked_source out control)
  file(STRINGS "${control}" fields REGEX "^(Package|Source|Version): ")
  set(name "")
  set(version "")
  set(source "")
  foreach(field IN LISTS fields)
    if(field MATCHES "^Package: (.+)")
      set(name "${CMAKE_MATCH_1}")
    elseif(field MATCHES "^Version: (.+)")
      set(version "${CMAKE_MATCH_1}")
    elseif(field MATCHES "^Source: (.+)")
      set(source "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # "Source: name (version)" when the binary's version differs (a rebuild).
  if(source MATCHES "^([^ ]+) \\((.+)\\)$")
    set(name "${CMAKE_MATCH_1}")
    set(version "${CMAKE_MATCH_2}")
  elseif(source)
    set(name "${source}")
  endif()
  set(${out} "${name} (= ${version})" PARENT_SCOPE)
endfunction()

# The Debian source, as "name (= version)", of the package that holds file;
# empty when no package is known to hold it.
function(brisko_debian_source out file)
  set(${out} "" PARENT_SCOPE)
  # An unpacked package keeps its DEBIAN/control in a folder above its files.
  get_filename_component(dir "${file}" DIRECTORY)
  while(NOT dir STREQUAL "/" AND NOT dir STREQUAL "")
    if(EXISTS "${dir}/DEBIAN/control")
      brisko_unpacked_source(source "${dir}/DEBIAN/control")
      set(${out} "${source}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()

  execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owners
                  RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    return()
  endif()
  # "a:amd64, a:arm64: FILE" when packages of several architectures share it:
  # the target's, else the first.
  string(REGEX REPLACE ": [^\n]*\n?$" "" owners "${owners}")
  string(REPLACE ", " ";" owners "${owners}")
  list(GET owners 0 owner)
  foreach(candidate IN LISTS owners)
    if(candidate MATCHES ":${BRISKO_DEBIAN_ARCH}$")
      set(owner "${candidate}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" "${owner}"
                  OUTPUT_VARIABLE source RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0)
    set(${out} "${source}" PARENT_SCOPE)
  endif()
endfunction()

# What the programs have linked in: fmt (built from its headers), Boost and JSON
# library always, yaml-cpp and OpenSSL when they are linked statically.
get_target_property(_brisko_fmt_include fmt::fmt-header-only INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(_brisko_json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
# A target may name its folder more than once.
list(GET _brisko_fmt_include 0 _brisko_fmt_include)
list(GET _brisko_json_include 0 _brisko_json_include)
set(_brisko_linked_in "${_brisko_fmt_include}/fmt/format.h" "${Boost_INCLUDE_DIRS}/boost/version.hpp"
    "${_brisko_json_include}/nlohmann/json.hpp")
if(BRISKO_STATIC)
  list(APPEND _brisko_linked_in "${BRISKO_YAML_CPP_ARCHIVE}" "${OPENSSL_SSL_LIBRARY}")
endif()
set(BRISKO_BUILT_USING)
foreach(_file IN LISTS _brisko_linked_in)
  brisko_debian_source(_source "${_file}")
  if(_source)
    list(APPEND BRISKO_BUILT_USING "${_source}")
  else()
    message(WARNING "dpkg knows no package of ${_file}: the Debian package will lack "
                    "it in Built-Using")
  endif()
endforeach()
list(SORT BRISKO_BUILT_USING)
list(JOIN BRISKO_BUILT_USING ", " BRISKO_BUILT_USING)

# CPack writes no Built-Using field: a script adds it to the finished package.
set(CPACK_DEBIAN_BUILT_USING "${BRISKO_BUILT_USING}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb/AddBuiltUsing.cmake)

# The package's copyright (machine-readable, naming what is linked in) and
# its Debian changelog, where Debian policy wants them.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in _brisko_changelog_top LIMIT_COUNT 1)
set(_brisko_package_version "${PROJECT_VERSION}-${BRISKO_PACKAGE_REVISION}")
if(NOT _brisko_changelog_top MATCHES "^brisko \\(${_brisko_package_version}\\) ")
  message(FATAL_ERROR "cmake/deb/changelog.in has no entry for ${_brisko_package_version} "
                      "at its top: add one for the new release")
endif()
set(_brisko_doc ${CMAKE_BINARY_DIR}/deb-doc)
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/copyright.in ${_brisko_doc}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in ${_brisko_doc}/changelog.Debian @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${_brisko_doc}/changelog.Debian
                RESULT_VARIABLE _brisko_gzip)
if(NOT _brisko_gzip EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${_brisko_doc}/changelog.Debian")
endif()
install(FILES ${_brisko_doc}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Only for dpkg's systems: the tarball leaves this component out.
install(FILES ${_brisko_doc}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/deb/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brisko COMPONENT debian)

# brisko serve as a systemd service: the unit, neither enabled nor started by
# the package, and the configuration it hands to the service, root's alone
# (it holds the keys), a conffile that an upgrade leaves as the user made it.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/systemd/brisko.service
        DESTINATION lib/systemd/system COMPONENT debian)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/systemd/config.yaml DESTINATION /etc/brisko
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT debian)
file(WRITE ${_brisko_doc}/conffiles "/etc/brisko/config.yaml\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_brisko_doc}/conffiles)

# The tarball, brisko-VERSION-linux-ARCH.tar.gz (ARCH as Debian names it),
# holds one folder of that name with bin/ and share/, to unpack under
# /usr/local or anywhere else; cmake/CPackProject.cmake leaves the Debian
# files out of it.
set(CPACK_PACKAGE_FILE_NAME "brisko-${PROJECT_VERSION}-linux-${BRISKO_DEBIAN_ARCH}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/\\\\.cache/")

include(CPack)
