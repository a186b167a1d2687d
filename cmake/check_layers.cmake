# Fails when an #include points up a layer. A tree is a list of layers,
# bottom first; a file may include its own layer and those below it, the
# names in TARN_BELOW (layers of a tree underneath, such as the library's
# src/ under tools/), the public C header (tarn/) and the standard library
# (<...>).
#
#   cmake -DTARN_SOURCE_DIR=<dir> [-DTARN_LAYERS="a;b;c"] [-DTARN_BELOW="x;y"] -P check_layers.cmake
#
# Without TARN_LAYERS the tree is src/: seed, search, modes, api.
if(NOT TARN_SOURCE_DIR)
  message(FATAL_ERROR "check_layers: set TARN_SOURCE_DIR to the directory to check")
endif()

if(TARN_LAYERS)
  set(layers ${TARN_LAYERS})
else()
  set(layers seed search modes api)
endif()
set(below ${TARN_BELOW})
string(REPLACE ";" " < " order "${layers}")
set(failures "")
set(checked 0)
file(GLOB_RECURSE sources RELATIVE ${TARN_SOURCE_DIR} ${TARN_SOURCE_DIR}/*)
foreach(source ${sources})
  if(NOT source MATCHES "\\.(c|cc|cpp|h|hpp|inl)$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  string(REGEX MATCH "^[^/]+" layer "${source}")
  list(FIND layers "${layer}" rank)
  if(rank EQUAL -1 OR NOT source MATCHES "/")
    string(APPEND failures "\n  ${source}: not in one of the layers ${layers}")
    continue()
  endif()
  file(STRINGS ${TARN_SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" target_layer "${target}")
    if(target_layer STREQUAL "tarn" AND target MATCHES "/")
      continue()  # the public C header
    endif()
    list(FIND below "${target_layer}" below_rank)
    if(NOT below_rank EQUAL -1 AND target MATCHES "/")
      continue()  # a tree underneath
    endif()
    list(FIND layers "${target_layer}" target_rank)
    if(target_rank EQUAL -1 OR NOT target MATCHES "/")
      string(APPEND failures "\n  ${source}: includes \"${target}\", which is in no layer")
    elseif(target_rank GREATER rank)
      string(APPEND failures "\n  ${source} (${layer}): includes \"${target}\" from ${target_layer}, a layer above")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that point up a layer (${order}):${failures}")
endif()
message(STATUS "check_layers: ${checked} sources, every include points down or within its layer")
