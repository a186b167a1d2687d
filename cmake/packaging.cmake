# What `cmake --install` puts beside the programs, and the packages that
# `cpack` in the build folder makes of it (scripts/package.sh makes them
# all):
#   Linux:             the Debian packages libtarn0, libtarn-dev and tarn
#                      (cmake/debian_packages.cmake)
#   Windows (64-bit):  tarn-VERSION-windows-x64.zip (cmake/windows_zip.cmake)
# Both carry the user docs as HTML pages (cmake/user_docs.cmake). The man
# page, completions and examples are installed by the rules of tools/cli.
# The 32-bit build makes only the DLL, which the zip takes.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
include(cmake/user_docs.cmake)

set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VENDOR "The Tarn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: cpack would put it before each
# Debian package's own synopsis (cmake/debian_packages.cmake).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_for_packages.cmake)
set(CPACK_TARN_STRIP ${CMAKE_STRIP})
if(WIN32)
  include(cmake/windows_zip.cmake)
else()
  install(FILES ${TARN_USER_DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/html)
  include(cmake/debian_packages.cmake)
endif()
include(CPack)
