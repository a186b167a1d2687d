# cmake -DCMARK=... -DINPUT=x.md -DOUTPUT=x.html -P markdown_to_html.cmake
# One Markdown document as a standalone HTML page (cmark), its links to
# the other documents (docs/x.md, x.md#part) pointed at their pages, which
# lie side by side.
file(READ ${INPUT} text)
string(REPLACE "](docs/" "](" text "${text}")
string(REGEX REPLACE "\\]\\(([A-Za-z0-9_-]+)\\.md" "](\\1.html" text "${text}")
get_filename_component(name ${INPUT} NAME_WE)
set(linked ${OUTPUT}.md)
file(WRITE ${linked} "${text}")
execute_process(COMMAND ${CMARK} --to html ${linked} OUTPUT_VARIABLE body RESULT_VARIABLE status)
file(REMOVE ${linked})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark failed on ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tarn: ${name}</title>\n"
     "<style>body{max-width:60em;margin:auto;padding:1em;font-family:sans-serif}"
     "pre,code{background:#f4f4f4}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:0 .4em}</style>\n"
     "</head><body>\n${body}</body></html>\n")
