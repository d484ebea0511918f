# With BRISKO_STATIC the shipped programs need nothing but glibc: libstdc++,
# libgcc and yaml-cpp are linked in. glibc stays shared because a static
# getaddrinfo loads the NSS modules named in nsswitch.conf (mdns, resolve,
# ...) from the shared glibc at run time, so host names would stop resolving
# wherever that glibc differs from the one linked in.
if(NOT BRISKO_STATIC)
  return()
endif()

# Debian ships yaml-cpp's static archive beside the shared library. Pointing
# the imported target at it covers every target that links yaml-cpp.
get_target_property(_brisko_yaml_so yaml-cpp LOCATION)
get_filename_component(_brisko_yaml_dir "${_brisko_yaml_so}" DIRECTORY)
find_library(BRISKO_YAML_CPP_ARCHIVE NAMES libyaml-cpp.a HINTS "${_brisko_yaml_dir}" REQUIRED)
get_target_property(_brisko_yaml_configs yaml-cpp IMPORTED_CONFIGURATIONS)
foreach(_config IN LISTS _brisko_yaml_configs)
  set_target_properties(yaml-cpp PROPERTIES
    IMPORTED_LOCATION_${_config} "${BRISKO_YAML_CPP_ARCHIVE}"
    IMPORTED_NO_SONAME_${_config} TRUE)
endforeach()
set_target_properties(yaml-cpp PROPERTIES IMPORTED_LOCATION "${BRISKO_YAML_CPP_ARCHIVE}")

# Paho's archive, the same way: its imported target brings OpenSSL, whose
# archives the release build takes already.
set(_brisko_paho eclipse-paho-mqtt-c::paho-mqtt3as)
get_target_property(_brisko_paho_configs ${_brisko_paho} IMPORTED_CONFIGURATIONS)
list(GET _brisko_paho_configs 0 _brisko_paho_config)
get_target_property(_brisko_paho_so ${_brisko_paho} IMPORTED_LOCATION_${_brisko_paho_config})
get_filename_component(_brisko_paho_dir "${_brisko_paho_so}" DIRECTORY)
find_library(BRISKO_PAHO_ARCHIVE NAMES libpaho-mqtt3as.a HINTS "${_brisko_paho_dir}" REQUIRED
  NO_DEFAULT_PATH)
foreach(_config IN LISTS _brisko_paho_configs)
  set_target_properties(${_brisko_paho} PROPERTIES
    IMPORTED_LOCATION_${_config} "${BRISKO_PAHO_ARCHIVE}"
    IMPORTED_NO_SONAME_${_config} TRUE)
endforeach()

# Only the shipped programs get the static runtime: the test binaries link
# shared libraries (Google Benchmark) that bring the shared libstdc++ anyway.
# --gc-sections drops the unused parts of the archives; the smaller file
# costs fewer page faults at every start.
foreach(_program brisko brisko-sim)
  target_link_options(${_program} PRIVATE
    -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections)
endforeach()
# The relative relocations packed (DT_RELR, which glibc 2.36 reads, and the
# programs need 2.36 anyway): the loader reads a table of 7 KiB at every
# start where it read 536 KiB, one entry for each of the 22,800 pointers that
# OpenSSL's tables and the rest hold. binutils 2.40 packs them for x86-64
# only, and ignores the option with a warning for the ARM targets.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  foreach(_program brisko brisko-sim)
    target_link_options(${_program} PRIVATE -Wl,-z,pack-relative-relocs)
  endforeach()
endif()
