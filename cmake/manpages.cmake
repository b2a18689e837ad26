# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages made at build time from each program's own --help text, so they
# never drift from it; compressed as the man reader and the package expect.
find_program(HB_HELP2MAN help2man)
find_program(HB_GZIP gzip)
if(NOT HB_HELP2MAN OR NOT HB_GZIP)
  message(STATUS "help2man or gzip not found: no manual pages (scripts/install-deps.sh installs them)")
  return()
endif()

set(HB_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(hb_pages)
foreach(entry "hearthbook|home accounting for UK households"
              "hearthbook-cli|work on a Hearthbook ledger from the command line")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 summary)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${HB_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HB_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
            ${HB_HELP2MAN} --no-info --locale=C.UTF-8 --section=1 --version-string=${HB_VERSION} --name=${summary}
            --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${HB_GZIP} -9nf ${page}
    DEPENDS ${program}
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND hb_pages ${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${hb_pages})
install(FILES ${hb_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
