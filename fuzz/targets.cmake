# The fuzz targets and what each links. Included by fuzz/ (libFuzzer
# executables, fuzz preset) and by tests/fuzz/ (the same inputs replayed in
# the ordinary builds); each defines brisko_fuzz_target(name LIBS ...).
#
# The targets link the pure parts of the tool only: no Asio, no Beast,
# nothing that opens a socket, so the unit library's pure sources are
# compiled here again rather than taken from the daikin library.
if(NOT TARGET brisko_fuzz_unit)
  set(pure numbers reply reply_map name string version power mode fan fan_dir temperature humidity kwh
    basic_info control_info sensor_info power_info)
  list(TRANSFORM pure PREPEND ${PROJECT_SOURCE_DIR}/api/)
  list(TRANSFORM pure APPEND .cpp)
  add_library(brisko_fuzz_unit STATIC EXCLUDE_FROM_ALL ${pure})
  target_include_directories(brisko_fuzz_unit PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(brisko_fuzz_unit PUBLIC brisko_error brisko_text PRIVATE brisko_warnings)
endif()

brisko_fuzz_target(text LIBS brisko_text)
brisko_fuzz_target(numbers LIBS brisko_fuzz_unit)
brisko_fuzz_target(decoders LIBS brisko_fuzz_unit)
brisko_fuzz_target(reply LIBS brisko_fuzz_unit)
brisko_fuzz_target(reply_map LIBS brisko_fuzz_unit)
brisko_fuzz_target(cli LIBS brisko_commands)
brisko_fuzz_target(config LIBS brisko_driver yaml-cpp)
brisko_fuzz_target(sim LIBS brisko_sim_core brisko_fuzz_unit)
