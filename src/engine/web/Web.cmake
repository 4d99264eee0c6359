# SPDX-License-Identifier: GPL-3.0-or-later
# The browser build's libraries, under the names the desktop build finds them
# by. BIMSY_WEB_PREFIXES lists the install folders of scripts/web-libs; the
# header-only C++ libraries come from the build machine's own headers.
set(BIMSY_TESTS OFF CACHE BOOL "" FORCE)
set(BIMSY_BENCH OFF CACHE BOOL "" FORCE)
set(BIMSY_WEB_PREFIXES "$ENV{BIMSY_WEB_PREFIXES}" CACHE STRING "Install folders of the browser's libraries")
if(NOT BIMSY_WEB_PREFIXES)
  message(FATAL_ERROR "BIMSY_WEB_PREFIXES is empty: build the browser version with scripts/web")
endif()

function(bimsy_web_find out name)
  find_library(_lib NAMES ${name} PATHS ${BIMSY_WEB_PREFIXES} PATH_SUFFIXES lib NO_DEFAULT_PATH
               NO_CMAKE_FIND_ROOT_PATH)
  if(NOT _lib)
    message(FATAL_ERROR "no ${name} in ${BIMSY_WEB_PREFIXES}")
  endif()
  set(${out} "${_lib}" PARENT_SCOPE)
  unset(_lib CACHE)
endfunction()

set(_web_includes "")
foreach(p IN LISTS BIMSY_WEB_PREFIXES)
  list(APPEND _web_includes "${p}/include")
  if(EXISTS "${p}/include/SDL2")
    list(APPEND _web_includes "${p}/include/SDL2")
  endif()
  if(EXISTS "${p}/include/freetype2")
    list(APPEND _web_includes "${p}/include/freetype2")
  endif()
  if(EXISTS "${p}/include/fribidi")
    list(APPEND _web_includes "${p}/include/fribidi")
  endif()
endforeach()

# SDL2 and its companions, in link order (users before what they use).
set(_sdl_libs "")
foreach(name SDL2_ttf SDL2_image SDL2_mixer harfbuzz freetype png16 z SDL2)
  bimsy_web_find(_l ${name})
  list(APPEND _sdl_libs "${_l}")
endforeach()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
# Our SDL headers come before the SDL 1 headers of Emscripten's own system root.
target_include_directories(PkgConfig::SDL2 SYSTEM BEFORE INTERFACE ${_web_includes})
target_link_libraries(PkgConfig::SDL2 INTERFACE ${_sdl_libs})

# The text's bidi order and line breaks.
bimsy_web_find(_fribidi fribidi)
bimsy_web_find(_unibreak unibreak)
add_library(PkgConfig::TEXT INTERFACE IMPORTED)
target_include_directories(PkgConfig::TEXT SYSTEM INTERFACE ${_web_includes})
target_link_libraries(PkgConfig::TEXT INTERFACE "${_fribidi}" "${_unibreak}")

bimsy_web_find(_nettle nettle)
add_library(PkgConfig::NETTLE INTERFACE IMPORTED)
target_include_directories(PkgConfig::NETTLE SYSTEM INTERFACE ${_web_includes})
target_link_libraries(PkgConfig::NETTLE INTERFACE "${_nettle}")

bimsy_web_find(_pugixml pugixml)
add_library(pugixml::pugixml INTERFACE IMPORTED)
target_include_directories(pugixml::pugixml SYSTEM INTERFACE ${_web_includes})
target_link_libraries(pugixml::pugixml INTERFACE "${_pugixml}")

# glm, nlohmann/json, spdlog and fmt are headers only: a folder of links to
# just those, so no other header of the build machine is seen.
set(_hdr "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${_hdr}")
foreach(d glm nlohmann spdlog fmt)
  if(NOT EXISTS "/usr/include/${d}")
    message(FATAL_ERROR "no /usr/include/${d}: install the Debian packages of scripts/packages.d/web.txt")
  endif()
  file(CREATE_LINK "/usr/include/${d}" "${_hdr}/${d}" SYMBOLIC)
endforeach()
add_library(bimsy_web_headers INTERFACE)
target_include_directories(bimsy_web_headers SYSTEM INTERFACE "${_hdr}")
target_compile_definitions(bimsy_web_headers INTERFACE FMT_HEADER_ONLY GLM_FORCE_PURE)
foreach(t glm::glm nlohmann_json::nlohmann_json spdlog::spdlog)
  add_library(${t} INTERFACE IMPORTED)
  target_link_libraries(${t} INTERFACE bimsy_web_headers)
endforeach()
# No threads in the browser (pictures decode between frames) and no mail.
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(CURL::libcurl INTERFACE IMPORTED)

add_compile_options(-fexceptions)
# Its C++ library (LLVM 14) keeps coroutines under std::experimental; include/
# brings them into std, and clang's note that this goes in LLVM 15 is expected.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/engine/web/include")
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# The page's script and module: the main loop runs on animation frames, the
# data folder lives in IndexedDB, content is fetched from beside the page.
function(bimsy_web_executable target)
  set(_web "${CMAKE_SOURCE_DIR}/src/engine/web")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # The link's own optimisation at -O2 (the objects stay -O3): the wasm
  # comes out smaller than with -O3 and links in two thirds of the time.
  # BIMSY_WEB_LINK_FLAGS adds flags, e.g. --profiling-funcs for the names of
  # wasm functions in bench/web_profile.py --samples.
  separate_arguments(_extra UNIX_COMMAND "$ENV{BIMSY_WEB_LINK_FLAGS}")
  target_link_options(${target} PRIVATE -O2 ${_extra}
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1
    -sMAX_WEBGL_VERSION=2 -sEXIT_RUNTIME=1 -sMODULARIZE=0 -sINVOKE_RUN=1
    -sEXPORTED_RUNTIME_METHODS=[FS,callMain]
    # SDL's audio resumes the browser's sound on the first touch with this helper.
    # (a file, since the names begin with "$").
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web}/library-funcs.json"
    -lidbfs.js "--pre-js=${_web}/tab.js" "--pre-js=${_web}/pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_web}/tab.js;${_web}/pre.js")
endfunction()
