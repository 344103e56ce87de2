# Runs inside cpack on the staged files, before they are packed: Debian
# keeps manual pages and changelogs compressed (gzip -9n, so that no name or
# time stamp makes two builds of the same file differ), ships its programs
# without their symbols, and has every package say its terms and changes in
# /usr/share/doc/<package>/. `cmake --install` leaves both as they are, for the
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
# daxor(1) describes the sample board builder too: `man daxor-sample-board`
# finds it through a link, as Debian wants a page for every program.
file(CREATE_LINK daxor.1.gz "${stage}/share/man/man1/daxor-sample-board.1.gz" SYMBOLIC)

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

set(doc "${stage}/share/doc/daxor")
file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${stage}/share/doc" "${doc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(COPY "${CPACK_DAXOR_COPYRIGHT}" "${CPACK_DAXOR_CHANGELOG}" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE "${doc}/changelog.Debian.gz")
execute_process(COMMAND gzip -9n "${doc}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip -9n ${doc}/changelog.Debian failed")
endif()
