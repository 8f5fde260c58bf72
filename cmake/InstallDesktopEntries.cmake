# Run by `cmake --install`: writes the desktop entries with the Exec= of the executable where this
# install puts it (the prefix is known only now: `--prefix` may differ from the configured one).
# Takes QL_DESKTOP_TEMPLATES, QL_BINDIR and QL_APPLICATIONS_DIR from the install step before it.
set(bindir "${QL_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(exec "${bindir}/Quorlith")
# Quoted as desktop entries require when the path holds anything beyond plain path characters (the
# application writes its own per-user entries the same way).
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
  foreach(special "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" QL_INSTALLED_EXEC "${exec}")

set(folder "${QL_APPLICATIONS_DIR}")
if(NOT IS_ABSOLUTE "${folder}")
  set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
endif()
foreach(entry quorlith.desktop com.kovsolutions.quorlith.url-handler.desktop)
  set(path "$ENV{DESTDIR}${folder}/${entry}")
  message(STATUS "Installing: ${path}")
  configure_file("${QL_DESKTOP_TEMPLATES}/${entry}.in" "${path}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
endforeach()
