# cmake --install of the build into PREFIX puts tarn, the library and its
# header and pkg-config file, the man page, the shell completions, the docs'
# pages and the examples they link where a user (and man, bash, zsh and
# pkg-config) look for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/tarn include/tarn/tarn.h share/man/man1/tarn.1.gz share/bash-completion/completions/tarn
             share/doc/tarn/html/README.html share/doc/tarn/html/requests.html
             share/doc/tarn/examples/iv.toml share/doc/tarn/copyright share/doc/libtarn0/changelog.Debian.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
file(GLOB library ${PREFIX}/lib*/libtarn.so ${PREFIX}/lib*/*/libtarn.so)
# zsh's folder: vendor-completions under /usr, site-functions elsewhere.
file(GLOB zsh_completion ${PREFIX}/share/zsh/vendor-completions/_tarn ${PREFIX}/share/zsh/site-functions/_tarn)
file(GLOB pkg_config ${PREFIX}/lib*/pkgconfig/tarn.pc ${PREFIX}/lib*/*/pkgconfig/tarn.pc)
if(NOT library OR NOT pkg_config OR NOT zsh_completion)
  message(FATAL_ERROR "libtarn.so, tarn.pc or the zsh completion is not installed")
endif()
# The pages: links, anchors and images resolve where they are installed.
execute_process(COMMAND ${PYTHON} ${DOC_CHECK} ${PREFIX}/share/doc/tarn/html RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed doc pages have faults (above)")
endif()
file(READ ${PREFIX}/share/bash-completion/completions/tarn completion)
if(NOT completion MATCHES "complete -o filenames -F _tarn tarn")
  message(FATAL_ERROR "the bash completion is not a completion script")
endif()
file(REMOVE_RECURSE ${PREFIX})
