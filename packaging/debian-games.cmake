# SPDX-License-Identifier: GPL-3.0-or-later
# CPack pre-build script. For the .deb: Debian keeps the programs of its games
# section in /usr/games (policy 11.11), so the package moves the binary there;
# the data is found the same way from either folder. Every staged file takes the
# time SOURCE_DATE_EPOCH gives (the build sets it from the last commit), so that
# two builds of one commit give the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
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
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(_epoch "@BIMSY_SOURCE_DATE_EPOCH@")
endif()
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -newermt "@${_epoch}"
  -exec touch -h -d "@${_epoch}" {} + RESULT_VARIABLE _touch_failed)
if(_touch_failed)
  message(FATAL_ERROR "debian-games.cmake: could not set the file times to ${_epoch}")
endif()
