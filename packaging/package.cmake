# make install and make deb: the programs, their manual pages, the sysops'
# guide with its door examples, and a Debian package of the same files made
# by CPack. The pages and the examples name the directories of the install
# they belong to, so the tree is configured with its prefix first (the
# Makefile does it: PREFIX, or /usr for the package).
include(GNUInstallDirs)
set(ZORVAPP_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(ZORVAPP_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(ZORVAPP_MAINTAINER "ÆQVZÆ ZORViK <zorvik@example.org>")

# Manual pages and the changelog gzipped at their best and without a name
# or time stamp, as Debian wants them; the same files for every install.
# Python does it, as the build needs it anyway.
set(ZORVAPP_GZIPPED)
function(add_gzipped template name)
  set(plain ${CMAKE_BINARY_DIR}/packaging/${name})
  configure_file(${template} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${Python3_EXECUTABLE} -c
            "import gzip, sys; open(sys.argv[2], 'wb').write(gzip.compress(open(sys.argv[1], 'rb').read(), 9, mtime=0))"
            ${plain} ${plain}.gz
    DEPENDS ${plain} VERBATIM)
  list(APPEND ZORVAPP_GZIPPED ${plain}.gz)
  set(ZORVAPP_GZIPPED ${ZORVAPP_GZIPPED} PARENT_SCOPE)
endfunction()
add_gzipped(${CMAKE_SOURCE_DIR}/man/zorvapp.1.in zorvapp.1)
add_gzipped(${CMAKE_SOURCE_DIR}/man/zorvread.1.in zorvread.1)
add_gzipped(${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog)
add_custom_target(gzipped ALL DEPENDS ${ZORVAPP_GZIPPED})

install(TARGETS zorvapp zorvread RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/zorvapp.1.gz ${CMAKE_BINARY_DIR}/packaging/zorvread.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The sysops' examples, with the program's installed path in them.
file(GLOB ZORVAPP_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
foreach(example ${ZORVAPP_EXAMPLES})
  get_filename_component(name ${example} NAME)
  configure_file(${example} ${CMAKE_BINARY_DIR}/examples/${name} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/examples/${name} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endforeach()

# make deb: the same install under /usr, its dependencies read off the
# built programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZORVAPP_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "application form of the ÆQVZÆ ZORViK BBS group")
# CPack puts the summary first and indents the lines of the description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zorvapp interviews a prospective member of the group on a full-screen
form in code page 437 text-mode art, on a terminal or as a BBS door, and
writes the answers as a scrambled application file. zorvread is the
staff's reader of those files.")
include(CPack)
