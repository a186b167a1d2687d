# The version of everything built: X.Y.Z from a tag vX.Y.Z on the commit
# being built (`git tag v0.2.0` gives 0.2.0), else TARN_DEFAULT_VERSION.
# Read when the build is configured: run cmake again after tagging.
# Included before project(), which takes the result as its VERSION.
set(TARN_VERSION ${TARN_DEFAULT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match "v[0-9]*" HEAD
                  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                  OUTPUT_VARIABLE tarn_tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE tarn_tag_status)
  if(tarn_tag_status EQUAL 0 AND tarn_tag MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)$")
    set(TARN_VERSION ${CMAKE_MATCH_1})
  endif()
endif()
