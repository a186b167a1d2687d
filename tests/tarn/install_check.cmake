# cmake --install of the build into PREFIX puts tarn, the library and its
# header, the man page, the shell completions, the request guide and the
# examples it links where a user (and man, bash and zsh) look for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/tarn include/tarn/tarn.h share/man/man1/tarn.1 share/bash-completion/completions/tarn
             share/zsh/site-functions/_tarn share/doc/tarn/requests.md share/doc/tarn/examples/iv.toml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
file(GLOB library ${PREFIX}/lib*/libtarn.so ${PREFIX}/lib*/*/libtarn.so)
if(NOT library)
  message(FATAL_ERROR "libtarn.so is not installed")
endif()
file(READ ${PREFIX}/share/bash-completion/completions/tarn completion)
if(NOT completion MATCHES "complete -o filenames -F _tarn tarn")
  message(FATAL_ERROR "the bash completion is not a completion script")
endif()
file(REMOVE_RECURSE ${PREFIX})
