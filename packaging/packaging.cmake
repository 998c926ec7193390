# Install rules and packages of the product programs, orbis and
# orbis-render (never the other tools or the tests):
#   cmake --install BUILD --prefix DIR        the Linux programs under DIR
#   cmake --build --preset release --target package   a Debian package
#   cmake --build --preset win32 --target package     a zip of the .exe files
include(GNUInstallDirs)

set(ORBIS_PRODUCT_PROGRAMS "")
foreach(program orbis orbis-render)
  if(TARGET ${program})
    list(APPEND ORBIS_PRODUCT_PROGRAMS ${program})
  endif()
endforeach()

# The holder and the terms of LICENSE, so the man pages and the Debian
# copyright file never carry a second copy that could drift from it.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE ORBIS_COPYRIGHT_LINE REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" ORBIS_COPYRIGHT_HOLDER "${ORBIS_COPYRIGHT_LINE}")
if(ORBIS_COPYRIGHT_HOLDER STREQUAL "")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER'")
endif()

set(ORBIS_PACKAGE_MAINTAINER "The Orbis developers <maintainers@users.noreply.c-seed-b54a0b24.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(ORBIS_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

if(WIN32)
  # The zip is flat: the two programs beside a readme and the licence, with
  # Windows line ends so that any editor there shows the text.
  install(TARGETS ${ORBIS_PRODUCT_PROGRAMS} RUNTIME DESTINATION .)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README.txt.in ${ORBIS_PACKAGING_OUT}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${ORBIS_PACKAGING_OUT}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${ORBIS_PACKAGING_OUT}/README.txt ${ORBIS_PACKAGING_OUT}/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
elseif(NOT EMSCRIPTEN)
  install(TARGETS ${ORBIS_PRODUCT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man pages are help2man's reading of each program's --help, so they
  # say what the program says; they need the program to run here, so a
  # cross build has none.
  find_program(ORBIS_HELP2MAN help2man)
  if(CMAKE_CROSSCOMPILING)
    set(ORBIS_MAN_PAGES OFF)
  elseif(NOT ORBIS_HELP2MAN)
    message(STATUS "help2man not found: no man pages (tools/install_deps.sh installs it)")
    set(ORBIS_MAN_PAGES OFF)
  else()
    set(ORBIS_MAN_PAGES ON)
  endif()
  set(ORBIS_MAN_NAME_orbis "show a torus knot or a 3DS model turning, drawn by a software renderer")
  set(ORBIS_MAN_NAME_orbis-render "draw Orbis frames without a window, into files or against the clock")
  if(ORBIS_MAN_PAGES)
    set(pages "")
    foreach(program ${ORBIS_PRODUCT_PROGRAMS})
      set(page ${ORBIS_PACKAGING_OUT}/${program}.1)
      configure_file(${CMAKE_SOURCE_DIR}/packaging/${program}.h2m.in ${ORBIS_PACKAGING_OUT}/${program}.h2m @ONLY)
      # The footer names the version alone: the page stays the same from
      # one commit to the next. gzip -n keeps no time stamp in the file.
      add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${ORBIS_HELP2MAN} --no-info --no-discard-stderr --section 1
                --name ${ORBIS_MAN_NAME_${program}} --version-string ${PROJECT_VERSION}
                --include ${ORBIS_PACKAGING_OUT}/${program}.h2m --output ${page} $<TARGET_FILE:${program}>
        COMMAND gzip -n -9 -f ${page}
        DEPENDS ${program} ${ORBIS_PACKAGING_OUT}/${program}.h2m
        COMMENT "Writing the man page of ${program}"
        VERBATIM)
      list(APPEND pages ${page}.gz)
    endforeach()
    add_custom_target(orbis_man_pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  if(TARGET orbis)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/orbis.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 256 48 32)
      install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/orbis-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orbis.png)
    endforeach()
  endif()

  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # A Debian package carries the licence as its copyright file instead (a
  # second licence file there is a fault to Debian's checker), beside the
  # package's own changelog; neither is part of a plain install.
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  # The terms: everything after the copyright line, each line indented one
  # space and an empty one written " .", as the copyright format wants.
  string(REGEX REPLACE "^.*\nCopyright \\(c\\) [^\n]*\n+" "" terms "${licence}")
  # The note on the samples after the terms is not part of them (no sample is packaged).
  string(REGEX REPLACE "\n---\n.*$" "" terms "${terms}")
  string(REGEX REPLACE "\n+$" "" terms "${terms}")
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  set(ORBIS_LICENSE_TERMS " ${terms}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${ORBIS_PACKAGING_OUT}/copyright @ONLY)
  add_custom_command(
    OUTPUT ${ORBIS_PACKAGING_OUT}/changelog.Debian.gz
    COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian > changelog.Debian.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian
    WORKING_DIRECTORY ${ORBIS_PACKAGING_OUT}
    COMMENT "Compressing the Debian changelog")
  add_custom_target(orbis_debian_changelog ALL DEPENDS ${ORBIS_PACKAGING_OUT}/changelog.Debian.gz)
  install(FILES ${ORBIS_PACKAGING_OUT}/copyright ${ORBIS_PACKAGING_OUT}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME orbis COMPONENT debian EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  # The package's own revision after the program's version: its changelog
  # is then changelog.Debian, as Debian names a packager's log.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORBIS_PACKAGE_MAINTAINER}")
  # Below the summary line; CPack indents it and writes the empty line as " .".
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Orbis draws a torus knot, or the triangle meshes of a 3DS file, turning\n"
    "in a window in eight shading styles (flat, Gouraud, striped, embossed and\n"
    "spot-lit ones among them), all on the processor with fixed-point\n"
    "scan-line fillers and baked light maps. The keys change the style, the\n"
    "lights and the zoom.\n"
    "\n"
    "orbis-render draws the same frames without a window, into PNG or raw\n"
    "buffer files, or times them.")
endif()

if(NOT EMSCRIPTEN)
  set(CPACK_PACKAGE_NAME orbis)
  set(CPACK_PACKAGE_VENDOR "The Orbis developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time software 3D renderer of a turning torus knot")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  include(CPack)
endif()
