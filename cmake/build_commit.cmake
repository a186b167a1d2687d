# Writes OUTPUT, a source defining tarn_cli::buildCommit(): `git describe`
# of SOURCE_DIR at build time ("unknown" outside a git checkout or without
# git). The file is rewritten only when the text changes, so an unchanged
# tree rebuilds nothing.
set(commit unknown)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty --abbrev=7
                  OUTPUT_VARIABLE described RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND described MATCHES "^[0-9A-Za-z._+-]+$")
    set(commit ${described})
  endif()
endif()
set(text "// Written at build time by cmake/build_commit.cmake.\n#include \"cli/build_commit.hpp\"\n\nconst char* tarn_cli::buildCommit() { return \"${commit}\"; }\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
