# Included by cpack (CPACK_PROJECT_CONFIG_FILE) before it packs: a check of
# the prefix, and libtarn0's Depends as dpkg-shlibdeps reads them from the
# built library (libc6, libstdc++6, libgcc-s1 and their versions). Read here and not by cpack's
# own SHLIBDEPS, which would add ldconfig calls that dpkg's trigger makes.
if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian packages install into /usr (and tarn.pc, zsh's folder and the
  # library's multiarch folder follow the configured prefix).
  if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "the Debian packages install into /usr: configure the build with"
                        " -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does)")
  endif()
  if(NOT EXISTS ${CPACK_TARN_LIBRARY_FILE})
    message(FATAL_ERROR "${CPACK_TARN_LIBRARY_FILE} is not built: build before cpack")
  endif()
  # dpkg-shlibdeps wants a debian/control, which it does not read with -O.
  set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
  file(WRITE ${scratch}/debian/control "")
  execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_TARN_LIBRARY_FILE} WORKING_DIRECTORY ${scratch}
                  OUTPUT_VARIABLE depends ERROR_VARIABLE messages RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_TARN_LIBRARY_FILE}: ${depends}${messages}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${depends}")
endif()
