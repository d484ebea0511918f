# Script mode: builds the man page from the program's own help texts.
#   cmake -DPROGRAM=... -DHELP2MAN=... -DGZIP=... -DVERSION=... -DNAME=...
#         -DINCLUDE=... -DOUTPUT=.../brisko.1.gz -P GenerateManPage.cmake
# help2man turns the root help into the page; when the help lists commands,
# the help of every one except `help` goes verbatim into a COMMANDS section,
# so that the subcommands' own options are documented too.

function(run_help out)
  execute_process(
    COMMAND "${PROGRAM}" ${ARGN} --help
    OUTPUT_VARIABLE text
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(JOIN " " words ${ARGN})
    message(FATAL_ERROR "${PROGRAM} ${words} --help failed: ${result}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Plain text to roff inside .nf/.fi: backslashes and dashes escaped, a line
# starting with a control character defused.
function(to_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(root_help)
string(REGEX MATCH "\nAvailable Commands:\n(.*)" listing "${root_help}")
string(REGEX REPLACE "\n\n.*" "" listing "${CMAKE_MATCH_1}")
# Each listing line is two spaces, the name and its summary.
set(names)
if(listing)
  string(REGEX MATCHALL "\n  [^ \n]+" names "\n${listing}")
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
set(commands "")
if(names)
  set(commands "[COMMANDS]\n")
endif()
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  if(name STREQUAL "help")
    continue()
  endif()
  run_help(command_help ${name})
  to_roff(command_help "${command_help}")
  string(APPEND commands ".SS \"${program_name} ${name}\"\n.nf\n${command_help}.fi\n")
endforeach()

get_filename_component(work "${OUTPUT}" DIRECTORY)
set(page "${work}/${program_name}.1")
set(includes "--include=${INCLUDE}")
if(commands)
  set(commands_file "${work}/${program_name}-commands.h2m")
  file(WRITE "${commands_file}" "${commands}")
  list(PREPEND includes "--include=${commands_file}")
endif()

# The version is given, not asked for: not every program has --version.
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}"
          "--version-string=${VERSION}" ${includes}
          "--output=${page}" "${PROGRAM}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${result}")
endif()

# Debian's way: gzip -9, without name or time stamp in the header.
execute_process(
  COMMAND "${GZIP}" -9 -n -c "${page}"
  OUTPUT_FILE "${OUTPUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${page}: ${result}")
endif()
