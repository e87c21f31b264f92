# Runs while installing: writes the launcher with the installed program's
# path. BRAKMO_BINDIR, BRAKMO_DESKTOP_IN and BRAKMO_DESKTOP_OUT come from the
# install rules; CMAKE_INSTALL_PREFIX is the prefix of this install.
if(IS_ABSOLUTE "${BRAKMO_BINDIR}")
  set(BRAKMO_PROGRAM "${BRAKMO_BINDIR}/brakmo-terminal")
else()
  set(BRAKMO_PROGRAM "${CMAKE_INSTALL_PREFIX}/${BRAKMO_BINDIR}/brakmo-terminal")
endif()
# The path stands in single quotes inside the quoted shell command of the Exec
# line; these characters would need another layer of escaping there.
if(BRAKMO_PROGRAM MATCHES "[\"'`$%\\\\]")
  message(FATAL_ERROR "The launcher cannot name a program path holding quotes, "
                      "'$', '%' or '\\': ${BRAKMO_PROGRAM}")
endif()
configure_file("${BRAKMO_DESKTOP_IN}" "${BRAKMO_DESKTOP_OUT}" @ONLY)
