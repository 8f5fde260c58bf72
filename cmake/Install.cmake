# What `cmake --install` puts in place: the application and the programs it starts (the remote
# desktop viewer, the start helper), the local stand-in of the service, the desktop entries, the
# application's icon and the computer tools' script. The script is also copied into the build tree
# at the same place relative to the executable (<bin>/../share/quorlith/computer), so a build runs
# from its own output exactly as an installed copy does.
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
# The start helper of the programs of jobs that run without the fence, found next to the executable.
install(TARGETS quorlith-start RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The remote desktop viewer, started from next to the executable as well.
install(TARGETS quorlith-remote-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The media module goes beside the executable: the loader looks there (and in the build tree) only.
install(TARGETS quorlith-media LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorlith-standin)
  # A tool of the demo and the tests, not a command of its own.
  install(TARGETS quorlith-standin RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorlith)
endif()
install(FILES "${QL_COMPUTER_SCRIPT}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quorlith/computer)
install(FILES "${PROJECT_SOURCE_DIR}/Quorlith/Resources/QuGlyph.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME quorlith.svg)

# The desktop entries name the installed executable, whose place is known only at install time.
install(CODE "
  set(QL_DESKTOP_TEMPLATES \"${PROJECT_SOURCE_DIR}/cmake/desktop\")
  set(QL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QL_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntries.cmake")
