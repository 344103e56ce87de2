# Runs inside cpack on the staged files, before they are packed: Debian
# keeps manual pages compressed (gzip -9n, so that no name or time stamp
# makes two builds of the same page differ) and ships its programs without
# their symbols. `cmake --install` leaves both as they are, for the
# developer who debugs an installed copy.

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

set(page "${stage}/share/man/man1/daxor.1")
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "no manual page at ${page}")
endif()
file(REMOVE "${page}.gz")
execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip -9n ${page} failed")
endif()

# The options Debian's own packaging strips executables with.
if(CPACK_DAXOR_STRIP)
  foreach(program daxor daxor-sample-board)
    execute_process(COMMAND "${CPACK_DAXOR_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
                            "${stage}/bin/${program}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip of ${stage}/bin/${program} failed")
    endif()
  endforeach()
endif()
