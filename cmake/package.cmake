# The install and the Debian package: the programs, their man pages
# compressed, and the copyright and changelog that Debian policy asks of
# every package, with the lintian overrides for what is meant.

set(PATIO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/patio-journals)

# Man pages and the changelog go compressed, with no name or time stamp in
# the gzip header, so that the same sources give the same package.
set(compressed "")
foreach(file man/patio.1 man/journals.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${file} ${CMAKE_BINARY_DIR}/packaging/${name}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND compressed ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/packaging/patio.1.gz ${CMAKE_BINARY_DIR}/packaging/journals.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${PATIO_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME patio-journals)

set(CPACK_PACKAGE_NAME patio-journals)
set(CPACK_PACKAGE_VENDOR "patio-journals")
set(CPACK_PACKAGE_CONTACT "patio-journals maintainers <maintainers@patio-journals.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count patio frames in a tile row and runs of journal entries")
set(CPACK_PACKAGE_DESCRIPTION
    "Two small filters, each of which reads one problem from standard input and
writes one count to standard output.

patio reads a number n and a row of tiles, and counts the stretches of the
first n tiles that could be laid out as a square patio of side 3 or more,
its border ring of one kind of tile and its interior of the other.

journals reads one token, takes its bytes at even offsets as entries, and
counts the maximal runs of later entries that differ from the first.

Both pick vector kernels for the processor they run on, read rows of
billions of bytes in a few seconds, and report bad input and failed reads
or writes on standard error with a non-zero exit status.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack asks dpkg for this machine's architecture, and dpkg-shlibdeps
# knows this machine's libraries only: a package for another is named
# here, and depends on what the programs link. Programs linked whole
# depend on nothing, which CPack's notice of it would report as if it
# were a fault (see package-options.cmake).
if(CMAKE_CROSSCOMPILING OR PATIO_CROSS_TOOLCHAIN)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PATIO_DEB_ARCH})
endif()
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PATIO_SANITIZE)
  if(DPKG_SHLIBDEPS AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package-options.cmake)
include(CPack)
