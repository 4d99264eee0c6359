# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --build build --target uninstall`: removes every file the last
# `cmake --install` wrote (install_manifest.txt), then the app's own folders
# it leaves empty (shared ones such as icons/hicolor stay). Nothing else, so
# the user's data folder stays.
set(_manifest "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${_manifest}")
  message(FATAL_ERROR "uninstall: no ${_manifest}: nothing was installed from this build folder")
endif()
file(STRINGS "${_manifest}" _files)
set(_dirs "")
foreach(_f IN LISTS _files)
  if(EXISTS "${_f}" OR IS_SYMLINK "${_f}")
    file(REMOVE "${_f}")
    message(STATUS "Removed ${_f}")
  endif()
  get_filename_component(_d "${_f}" DIRECTORY)
  while(_d MATCHES "/bimsy-toddlers(/|$)")
    list(APPEND _dirs "${_d}")
    get_filename_component(_d "${_d}" DIRECTORY)
  endwhile()
endforeach()
# Deepest first; rmdir leaves a folder that still holds anything.
list(REMOVE_DUPLICATES _dirs)
list(SORT _dirs ORDER DESCENDING)
foreach(_d IN LISTS _dirs)
  execute_process(COMMAND rmdir "${_d}" ERROR_QUIET)
endforeach()
