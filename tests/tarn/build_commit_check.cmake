# cmake/build_commit.cmake names the commit inside a git checkout and says
# "unknown" outside one (a tarball build), and leaves an unchanged file
# untouched so that nothing is rebuilt.
set(outside ${SCRATCH}/not-a-checkout)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${outside})
execute_process(COMMAND ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${outside} -DOUTPUT=${SCRATCH}/commit.cpp
                -P ${SCRIPT} RESULT_VARIABLE status)
file(READ ${SCRATCH}/commit.cpp text)
if(NOT status EQUAL 0 OR NOT text MATCHES "return \"unknown\";")
  message(FATAL_ERROR "outside git: ${status} ${text}")
endif()
file(TIMESTAMP ${SCRATCH}/commit.cpp before "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
execute_process(COMMAND ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${outside} -DOUTPUT=${SCRATCH}/commit.cpp
                -P ${SCRIPT})
file(TIMESTAMP ${SCRATCH}/commit.cpp after "%s")
if(NOT before STREQUAL after)
  message(FATAL_ERROR "an unchanged commit rewrote the file")
endif()
file(REMOVE_RECURSE ${SCRATCH})
