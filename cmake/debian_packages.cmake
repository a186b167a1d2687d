# The Debian packages that `cpack` makes of the install components, split
# as Debian splits a library:
#   libtarn0     (component library)  libtarn.so.0 with its soname
#   libtarn-dev  (component dev)      tarn/tarn.h, the libtarn.so link, tarn.pc
#   tarn         (component tarn)     the program, its man page, the shell
#                                     completions, the examples, the docs
# each with its machine-readable copyright, changelog.Debian.gz and lintian
# overrides (each with its reason, packaging/debian/lintian-overrides.in).
# scripts/package.sh configures the build with CMAKE_INSTALL_PREFIX=/usr,
# which the packages install into (and tarn.pc names).
#
# No maintainer scripts: dpkg's ldconfig trigger (activate-noawait) runs
# ldconfig for libtarn0, and a package without scripts or conffiles leaves
# nothing behind after `apt-get remove`. cpack would add ldconfig calls to
# any package whose shared objects it lists for dpkg-shlibdeps, so
# libtarn0's dependencies are read by cmake/debian_depends.cmake at cpack
# time instead.
set(TARN_DEBIAN_REVISION 1)
set(TARN_DEBIAN_VERSION ${PROJECT_VERSION}-${TARN_DEBIAN_REVISION})
set(TARN_MAINTAINER "Tarn developers <tarn-dev@lists.tarn-project.org>")
set(debian_dir ${CMAKE_BINARY_DIR}/debian)

# changelog.Debian.gz and the man page, compressed without a time stamp;
# the changelog dated by the commit it was built from.
find_program(TARN_GZIP gzip REQUIRED)
find_program(TARN_GIT git)
set(TARN_CHANGELOG_DATE "")
if(TARN_GIT)
  execute_process(COMMAND ${TARN_GIT} log -1 --format=%aD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE TARN_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT TARN_CHANGELOG_DATE)
  string(TIMESTAMP TARN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${debian_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
  COMMAND ${TARN_GZIP} -9nc ${debian_dir}/changelog > ${debian_dir}/changelog.Debian.gz
  DEPENDS ${debian_dir}/changelog VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/tarn.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${TARN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/tarn.1 > ${CMAKE_BINARY_DIR}/man/tarn.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/tarn.1 VERBATIM)
add_custom_target(tarn_debian_files ALL DEPENDS ${debian_dir}/changelog.Debian.gz ${CMAKE_BINARY_DIR}/man/tarn.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/man/tarn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(entry library:libtarn0 dev:libtarn-dev tarn:tarn)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 component)
  list(GET entry 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${debian_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides.in ${debian_dir}/overrides/${package} @ONLY)
  install(FILES ${debian_dir}/overrides/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT ${component})
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/tarn.pc.in ${CMAKE_BINARY_DIR}/tarn.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tarn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library dev tarn)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian_depends.cmake)
set(CPACK_TARN_LIBRARY_FILE ${CMAKE_BINARY_DIR}/libtarn.so.${PROJECT_VERSION})

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtarn0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/shlibs ${PROJECT_SOURCE_DIR}/packaging/debian/symbols
    ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "search of console start-up conditions by their random streams
Tarn searches a console's start-up conditions (date, time of day, keys held
and the Timer0 value) for those whose random numbers give what is wanted:
individual values, a nature, a run of draws.
.
This package holds the shared library, libtarn.so.0, with its two C entry
points, timecalc and Add, for front ends that call it themselves.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtarn-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtarn0 (= ${TARN_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "search of console start-up conditions (development files)
Tarn searches a console's start-up conditions (date, time of day, keys held
and the Timer0 value) for those whose random numbers give what is wanted.
.
This package holds what a C or C++ program needs to link the library:
the header tarn/tarn.h, the libtarn.so link and the pkg-config file
tarn.pc (pkg-config --cflags --libs tarn).")

set(CPACK_DEBIAN_TARN_PACKAGE_NAME tarn)
set(CPACK_DEBIAN_TARN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TARN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TARN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TARN_DESCRIPTION "searches console start-up conditions on every core
Tarn searches a console's start-up conditions (date, time of day, keys held
and the Timer0 value) for those whose random numbers give what is wanted:
individual values, a nature, a run of draws.
.
tarn cuts a search into work units, runs them on every core and writes the
result file byte for byte as the library writes it on one thread; tarn
serve runs searches from a page in the browser. With the manual page, bash
and zsh completions, example requests and the documents as HTML pages.")
