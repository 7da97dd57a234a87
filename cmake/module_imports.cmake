# Writes OUT, the linker options that make the program export what the
# module MODULE takes from it: our own functions and the C++ runtime's. Each
# is also marked undefined, so that the link keeps it even where the program
# itself does not call it.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols ${MODULE} imports")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(options "")
foreach(line IN LISTS lines)
  # Versioned names come from the system's libraries, weak ones are optional.
  if(line MATCHES "^ *U ((_Z|__cxa_|__gxx_|__dynamic_cast)[^@ ]*)$")
    string(APPEND options "--export-dynamic-symbol=${CMAKE_MATCH_1}\n--undefined=${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE ${OUT} "${options}")
