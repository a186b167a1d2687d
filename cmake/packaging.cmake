# What `cmake --install` puts beside the programs, and the packages that
# `cpack` in the build folder makes of it:
#   Linux:             tarn_VERSION_amd64.deb (tarn, libtarn.so, the header,
#                      the man page, completions, the examples and docs
#                      under /usr)
#   Windows (64-bit):  tarn-VERSION-windows-x64.zip, one folder: tarn.exe,
#                      the 32-bit Tarn_dll.dll (TARN_WIN32_DLL), examples\,
#                      docs\ as HTML, README-windows.txt
# The man page, completions, request guide and examples are installed by
# the rules of tools/cli.
set(TARN_WIN32_DLL "" CACHE FILEPATH "The 32-bit Tarn_dll.dll for the Windows package (from build-win32)")

file(GLOB TARN_EXAMPLE_REQUESTS ${PROJECT_SOURCE_DIR}/examples/*.toml ${PROJECT_SOURCE_DIR}/examples/*.json)
set(TARN_DOCUMENTS ${PROJECT_SOURCE_DIR}/README.md)
file(GLOB TARN_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md)
list(APPEND TARN_DOCUMENTS ${TARN_DOC_PAGES})

if(WIN32)
  install(FILES ${TARN_EXAMPLE_REQUESTS} DESTINATION examples)
  if(TARN_WIN32_DLL)
    install(FILES ${TARN_WIN32_DLL} DESTINATION .)
  endif()
  # The documents as HTML pages, made at build time where cmark is
  # installed, else as they are.
  find_program(TARN_CMARK cmark)
  if(TARN_CMARK)
    set(pages "")
    foreach(doc IN LISTS TARN_DOCUMENTS)
      get_filename_component(name ${doc} NAME_WE)
      set(page ${CMAKE_BINARY_DIR}/docs-html/${name}.html)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DCMARK=${TARN_CMARK} -DINPUT=${doc} -DOUTPUT=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/markdown_to_html.cmake
        DEPENDS ${doc} ${PROJECT_SOURCE_DIR}/cmake/markdown_to_html.cmake VERBATIM)
      list(APPEND pages ${page})
    endforeach()
    add_custom_target(tarn_html_docs ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION docs)
  else()
    install(FILES ${TARN_DOCUMENTS} DESTINATION docs)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt ${CMAKE_BINARY_DIR}/README-windows.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README-windows.txt DESTINATION .)
else()
  # The request guide and the examples come with the man page (tools/cli).
  list(REMOVE_ITEM TARN_DOCUMENTS ${PROJECT_SOURCE_DIR}/docs/requests.md)
  install(FILES ${TARN_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VENDOR "The Tarn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "searches console start-up conditions for wanted random numbers, on every core")
set(CPACK_PACKAGE_CONTACT "Tarn developers <tarn@localhost>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tarn-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_FILE_NAME tarn_${PROJECT_VERSION}_amd64.deb)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
tarn, the command-line front end, cuts a search into work units, runs them
on every core and writes the result file byte for byte as the library
writes it on one thread. Also libtarn.so with its C header, for front ends
that call the library themselves, the example requests and the docs.")
  # The libraries tarn and libtarn.so need, as dpkg-shlibdeps reads them
  # (libc6, libstdc++6, libgcc-s1), and ldconfig after install and removal.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/triggers)
endif()
include(CPack)
