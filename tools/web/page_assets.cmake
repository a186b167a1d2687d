# Generates the C++ source that embeds the page of tarn serve: each file as
# a byte array with its name and content type.
#   cmake -DPAGE_FILES=a.html,b.js -DOUTPUT=... -P page_assets.cmake
string(REPLACE "," ";" PAGE_FILES "${PAGE_FILES}")
set(body "")
set(table "")
set(index 0)
foreach(path IN LISTS PAGE_FILES)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "^chart\\.")
    set(name "chart.js")
  endif()
  get_filename_component(ext "${path}" EXT)
  if(ext STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  else()
    set(type "text/javascript; charset=utf-8")
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kFile${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", \"${type}\", std::string_view(kFile${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from tools/web/page/ by tools/web/page_assets.cmake; do not edit.
#include \"web/page_assets.hpp\"

namespace tarn_web {
namespace {
${body}
}  // namespace

std::span<const PageAsset> pageAssets() {
    static const PageAsset assets[] = {
${table}    };
    return assets;
}

}  // namespace tarn_web
")
configure_file("${OUTPUT}.tmp" "${OUTPUT}" COPYONLY)
file(REMOVE "${OUTPUT}.tmp")
