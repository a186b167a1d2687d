# The documents for people who have a package, not the source, rendered to
# HTML pages side by side with the images they show (cmark-gfm through
# packaging/render_doc.py): the Windows zip's docs\ and the Debian
# package's /usr/share/doc/tarn/html. Both put the example requests in
# ../examples beside the pages, where the request guide links them.
# The developer docs (building, layout, architecture, performance) stay in
# the source.
#
# TARN_USER_DOCS is the one list: the front page first, then the pages it
# lists in this order. A page that is not in the tree yet is left out.
set(TARN_USER_DOCS
  packaging/README.md
  docs/usage.md
  docs/requests.md
  docs/web.md
  docs/cluster.md
  docs/robustness.md
  docs/windows.md)

find_program(TARN_CMARK_GFM cmark-gfm)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT TARN_CMARK_GFM OR NOT Python3_Interpreter_FOUND)
  message(FATAL_ERROR "cmark-gfm and python3 render the docs: install them with `apt-get install cmark-gfm python3`"
                      " (scripts/install-deps.sh does)")
endif()

set(TARN_USER_DOC_FILES "")
foreach(doc IN LISTS TARN_USER_DOCS)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${doc})
    list(APPEND TARN_USER_DOC_FILES ${PROJECT_SOURCE_DIR}/${doc})
  endif()
endforeach()

# The images the pages show, found in their Markdown (![text](path.png),
# the path relative to the document).
set(TARN_USER_DOC_IMAGES "")
foreach(doc IN LISTS TARN_USER_DOC_FILES)
  get_filename_component(doc_dir ${doc} DIRECTORY)
  file(STRINGS ${doc} lines REGEX "!\\[[^]]*\\]\\([^)]+\\)")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "!\\[[^]]*\\]\\([^) ]+\\)" images "${line}")
    foreach(image IN LISTS images)
      string(REGEX REPLACE ".*\\(([^)]+)\\)$" "\\1" path "${image}")
      get_filename_component(path ${doc_dir}/${path} ABSOLUTE)
      list(APPEND TARN_USER_DOC_IMAGES ${path})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES TARN_USER_DOC_IMAGES)

set(TARN_USER_DOC_DIR ${CMAKE_BINARY_DIR}/docs-html)
set(TARN_USER_DOC_PAGES "")
set(renderer ${PROJECT_SOURCE_DIR}/packaging/render_doc.py)
foreach(doc IN LISTS TARN_USER_DOC_FILES)
  get_filename_component(name ${doc} NAME_WE)
  set(page ${TARN_USER_DOC_DIR}/${name}.html)
  # Every page depends on every document: the front page takes their
  # headings, and a link is kept only to a page that is there.
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARN_USER_DOC_DIR}
    COMMAND ${Python3_EXECUTABLE} ${renderer} ${TARN_CMARK_GFM} ${doc} ${page} ${TARN_USER_DOC_FILES}
    DEPENDS ${TARN_USER_DOC_FILES} ${renderer} VERBATIM)
  list(APPEND TARN_USER_DOC_PAGES ${page})
endforeach()
foreach(image IN LISTS TARN_USER_DOC_IMAGES)
  get_filename_component(name ${image} NAME)
  add_custom_command(OUTPUT ${TARN_USER_DOC_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${image} ${TARN_USER_DOC_DIR}/${name}
    DEPENDS ${image} VERBATIM)
  list(APPEND TARN_USER_DOC_PAGES ${TARN_USER_DOC_DIR}/${name})
endforeach()
add_custom_target(tarn_html_docs ALL DEPENDS ${TARN_USER_DOC_PAGES})
