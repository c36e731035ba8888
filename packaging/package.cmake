# What `make install` installs and `make deb` packages: one list, so the two
# always hold the same files.
#
#   bin/corvamel                         the program, stripped at install
#   share/man/man1/corvamel.1.gz         the manual page, gzip -9n
#   share/corvamel/PassMast.arc          the sample master file
#   share/doc/corvamel/README.md         the README
#   share/doc/corvamel/copyright         the licence (MIT, as LICENSE), machine-readable
#   share/doc/corvamel/changelog.gz      what changed, gzip -9n
#
# The Debian package is made by CPack's DEB generator from these rules; its
# run-time dependencies are what dpkg-shlibdeps finds in the binary.
include(GNUInstallDirs)

# Directories as every user may enter them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# gzip -9n: best compression, and no name or time stamp inside, so that
# every build gives the same bytes.
function(corvamel_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    COMMENT "gzip ${output}"
    VERBATIM)
endfunction()
corvamel_gzip(${CMAKE_SOURCE_DIR}/docs/corvamel.1 ${CMAKE_BINARY_DIR}/corvamel.1.gz)
corvamel_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(corvamel_documents ALL DEPENDS ${CMAKE_BINARY_DIR}/corvamel.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

set(CORVAMEL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/corvamel)
install(TARGETS corvamel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/corvamel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/PassMast.arc DESTINATION ${CMAKE_INSTALL_DATADIR}/corvamel)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CORVAMEL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvamel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvamel maintainers <maintainers@corvamel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu-driven terminal program to choose and keep passwords")
# The synopsis line is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvamel keeps a master file of candidate passwords in the current folder
and helps you choose one: by length and first letter, at random, or by
paging through the list. The chosen password can be paired with the
application it protects, kept in a personal file and printed on a
reminder sheet. A full-screen program for an 80x25 terminal, with soft
keys and maintenance commands (sort, clean, backup, restore).
.
A sample master file is installed in /usr/share/corvamel.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing goes to the system spooler's lp unless CORVAMEL_PRINTER says otherwise.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
