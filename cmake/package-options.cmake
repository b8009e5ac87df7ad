# Read by cpack as it runs. The programs are linked whole and depend on no
# other package; CPack's notice that no dependencies are set is true and
# meant, and is left out so that it does not read like a fault.
function(message)
  if(NOT "${ARGV1}" MATCHES "^CPACK_DEBIAN_PACKAGE_DEPENDS not set")
    _message(${ARGV})
  endif()
endfunction()
