# What `cmake --install` puts in place: the application, the local stand-in of the service, the
# desktop entries, the application's icon and the computer tools' script. The script is also copied
# into the build tree at the same place relative to the executable (<bin>/../share/quorlith/computer),
# so a build runs from its own output exactly as an installed copy does.
include(GNUInstallDirs)

set(QL_COMPUTER_SCRIPT "${PROJECT_SOURCE_DIR}/Quorlith/Resources/computer/kov-agent.mjs")
set(QL_COMPUTER_SCRIPT_IN_BUILD "${CMAKE_BINARY_DIR}/share/quorlith/computer/kov-agent.mjs")
add_custom_command(OUTPUT "${QL_COMPUTER_SCRIPT_IN_BUILD}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QL_COMPUTER_SCRIPT}" "${QL_COMPUTER_SCRIPT_IN_BUILD}"
  DEPENDS "${QL_COMPUTER_SCRIPT}"
  COMMENT "Copying the computer tools' script into the build tree")
add_custom_target(QuorlithComputerScript ALL DEPENDS "${QL_COMPUTER_SCRIPT_IN_BUILD}")
# Whatever links the application's stores (the executable, the tests) finds the script in place.
add_dependencies(QuorlithApp QuorlithComputerScript)

install(TARGETS Quorlith RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorlith-standin)
  # A tool of the demo and the tests, not a command of its own.
  install(TARGETS quorlith-standin RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorlith)
endif()
install(FILES "${QL_COMPUTER_SCRIPT}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quorlith/computer)
install(FILES "${PROJECT_SOURCE_DIR}/Quorlith/Resources/QuGlyph.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME quorlith.svg)

# The Exec= value of the installed executable, quoted as desktop entries require when its path holds
# anything beyond plain path characters (the application writes its own per-user entries the same way).
set(exec "${CMAKE_INSTALL_FULL_BINDIR}/Quorlith")
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
  foreach(special "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" QL_INSTALLED_EXEC "${exec}")
foreach(entry quorlith.desktop com.kovsolutions.quorlith.url-handler.desktop)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/desktop/${entry}.in" "${CMAKE_BINARY_DIR}/desktop/${entry}" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/desktop/${entry}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
