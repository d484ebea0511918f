# The fuzz targets and what each links. Included by fuzz/ (libFuzzer
# executables, fuzz preset) and by tests/fuzz/ (the same inputs replayed in
# the ordinary builds); each defines brisko_fuzz_target(name LIBS ...).
#
# The targets link the pure parts of the tool only: no Asio, no Beast,
# nothing that opens a socket (daikin_replies rather than daikin).

brisko_fuzz_target(text LIBS brisko_text)
brisko_fuzz_target(numbers LIBS daikin_replies)
brisko_fuzz_target(decoders LIBS daikin_replies)
brisko_fuzz_target(reply LIBS daikin_replies)
brisko_fuzz_target(cli LIBS brisko_command_line)
brisko_fuzz_target(config LIBS brisko_settings yaml-cpp)
brisko_fuzz_target(sim LIBS brisko_sim_core daikin_replies)
brisko_fuzz_target(dsiot LIBS daikin_replies brisko_sim_core)
brisko_fuzz_target(secure LIBS daikin_replies brisko_trust)
brisko_fuzz_target(zones LIBS daikin_replies)
brisko_fuzz_target(kind_cache LIBS brisko_cache)
brisko_fuzz_target(serve_text LIBS brisko_serve_text brisko_text)
brisko_fuzz_target(mqtt_command LIBS brisko_mqtt_command)
