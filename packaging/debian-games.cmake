# SPDX-License-Identifier: GPL-3.0-or-later
# CPack pre-build script: Debian keeps the programs of its games section in
# /usr/games (policy 11.11), so the package moves the binary there. The data
# is found the same way from either folder (../share/bimsy-toddlers).
set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${_root}/bin/bimsy-toddlers")
  message(FATAL_ERROR "debian-games.cmake: no ${_root}/bin/bimsy-toddlers to move")
endif()
file(MAKE_DIRECTORY "${_root}/games")
file(RENAME "${_root}/bin/bimsy-toddlers" "${_root}/games/bimsy-toddlers")
file(GLOB _left "${_root}/bin/*")
if(NOT _left)
  file(REMOVE_RECURSE "${_root}/bin")
endif()
