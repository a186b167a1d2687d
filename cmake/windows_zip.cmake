# The Windows zip that `cpack` makes in build-win64:
# tarn-VERSION-windows-x64.zip, one folder with tarn.exe, the 32-bit
# Tarn_dll.dll of build-win32 (TARN_WIN32_DLL) for the existing front ends,
# examples\, docs\ (the user docs as HTML pages, cmake/user_docs.cmake) and
# README-windows.txt, whose list of the folder's files .ci/packages.sh
# checks against the zip.
set(TARN_WIN32_DLL "" CACHE FILEPATH "The 32-bit Tarn_dll.dll for the Windows package (from build-win32)")
file(GLOB TARN_EXAMPLE_REQUESTS ${PROJECT_SOURCE_DIR}/examples/*.toml ${PROJECT_SOURCE_DIR}/examples/*.json)
install(FILES ${TARN_EXAMPLE_REQUESTS} DESTINATION examples)
if(TARN_WIN32_DLL)
  install(FILES ${TARN_WIN32_DLL} DESTINATION .)
endif()
install(FILES ${TARN_USER_DOC_PAGES} DESTINATION docs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt ${CMAKE_BINARY_DIR}/README-windows.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README-windows.txt DESTINATION .)

# The DLL is stripped by the strip of its own architecture.
find_program(TARN_STRIP_I386 i686-w64-mingw32-strip)
set(CPACK_TARN_STRIP_I386 ${TARN_STRIP_I386})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME tarn-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
