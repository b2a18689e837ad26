# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (`make package` builds it and checks it with lintian,
# desktop-file-validate and appstreamcli).
set(HB_MAINTAINER "Hearthbook Maintainers <maintainers@hearthbook.org>"
    CACHE STRING "Name and address in the package's Maintainer field")

# The changelog and the copyright file, where a Debian system looks for them.
set(HB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/hearthbook)
set(HB_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${HB_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${HB_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${HB_CHANGELOG_GZ})
install(FILES ${HB_CHANGELOG_GZ} packaging/debian/copyright DESTINATION ${HB_DOC_DIR})
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME hearthbook)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "hearthbook")
set(CPACK_PACKAGE_VENDOR "The Hearthbook developers")
set(CPACK_PACKAGE_VERSION "${HB_VERSION}")
set(CPACK_PACKAGE_CONTACT "${HB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "home accounting for UK households")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Hearthbook keeps a household's money in one ledger file on the user's own
computer: current and savings accounts, cash, cards, loans and mortgages,
with transfers, recurring payments, budgets, bank statement import from CSV
files, and reports of income, spending, net worth and the UK tax year. Every
amount is a whole number of pence, and before every change the whole ledger
is copied into a snapshot, so the last change can always be undone.

The package holds the desktop program, hearthbook, and the command-line
tool, hearthbook-cli, which works on the same ledger without a window.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://hearthbook.org")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)
