# What an installed DAXOR consists of, and its Debian package.
#
# `cmake --install BUILD [--prefix DIR]` puts in place the program, its
# manual page and the sample board builder, so that an installed DAXOR can
# be tried on a board of its own without the source tree. Tests, benchmarks
# and fuzz targets stay in the build directory.
#
# `cpack -G DEB` (in the build directory) packs the same files for /usr,
# with the manual page compressed and the programs stripped as Debian
# expects them, and Depends worked out from the libraries the program links.

include(GNUInstallDirs)

# cpack packs what the last build made instead of building first: the
# package test runs it in the middle of ctest, where a build of the same
# tree must not start (and `cmake --install` never builds either).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# Directories made by the install are world-readable whatever the umask of
# whoever builds the package, as dpkg expects of /usr/share/man and kin.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS daxor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# In the build tree the builder keeps the name the scripts and tests call
# it by; installed, it carries the program's name so that it is found
# beside daxor in PATH.
install(PROGRAMS $<TARGET_FILE:make_sample_board> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME daxor-sample-board)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/daxor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(DAXOR_PACKAGE_MAINTAINER "DAXOR maintainers <daxor@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daxor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DAXOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen file area manager for Vesperon bulletin boards")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "DAXOR is a keyboard-driven text-mode tool with which the sysop of a\n"
    "Vesperon bulletin board system maintains the board's file areas: it\n"
    "browses the area records, tags, inserts, deletes, moves and copies\n"
    "areas, edits every field of an area, applies chosen values to many\n"
    "areas at once and creates missing directories. It works on a copy of\n"
    "FAREAS.DAT and writes it back safely, keeping the board's files\n"
    "byte-exact. The read-only commands list, check and paths look at a\n"
    "board from scripts and cron.\n"
    "\n"
    "The package also holds daxor-sample-board, which writes a small sample\n"
    "board to try the program on.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DAXOR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(DPKG_PROGRAM dpkg)
if(DPKG_PROGRAM)
  execute_process(COMMAND ${DPKG_PROGRAM} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# Read by cmake/package_files.cmake, which runs inside cpack once the files
# are staged and before dpkg-shlibdeps looks at them.
set(CPACK_DAXOR_STRIP "${CMAKE_STRIP}")
# What Debian wants in /usr/share/doc/daxor/ of every package: the terms in
# its machine-readable form, and the package's changelog, signed by the
# maintainer the package names. Only the package has them: an install into
# a prefix is the program and its page.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
set(CPACK_DAXOR_COPYRIGHT "${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright")
set(CPACK_DAXOR_CHANGELOG "${CMAKE_BINARY_DIR}/changelog.Debian")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_files.cmake)
include(CPack)

if(DAXOR_TESTS)
  # The manual page renders without a warning and lists every command; an
  # install into a fresh prefix gives a program that runs, its builder and
  # the page; the package holds the same, as Debian wants them.
  add_test(NAME install.manual_page
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/manual_page.sh ${CMAKE_CURRENT_SOURCE_DIR}/docs/daxor.1
            $<TARGET_FILE:daxor> ${PROJECT_VERSION})
  add_test(NAME install.prefix
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/prefix.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME install.debian_package
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/debian_package.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION})
  # Debian's own judgement of the package: lintian finds no error in it.
  add_test(NAME install.lintian
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/lintian.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION})
  set_tests_properties(install.manual_page install.prefix install.debian_package install.lintian
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
