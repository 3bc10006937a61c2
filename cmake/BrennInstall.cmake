# What `cmake --install` puts in place: the programs (the login helper next to the
# application, where each looks for the other), the archive library in a private folder,
# the desktop entry and the icon. A user installs into ~/.local or /usr/local with
# CMAKE_INSTALL_PREFIX (see the README).
include(GNUInstallDirs)

set(BRENN_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/brennapp")
file(RELATIVE_PATH brenn_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${BRENN_PRIVATE_LIBDIR}")
set_target_properties(BrennApp PROPERTIES INSTALL_RPATH "$ORIGIN/${brenn_bin_to_lib}")

set_target_properties(brenn-engine PROPERTIES INSTALL_RPATH "$ORIGIN/${brenn_bin_to_lib}")
# The archive engine's helper is found beside the running program.
add_dependencies(BrennApp brenn-engine)

install(TARGETS BrennApp QuillboxHelper VQFinderExtension brenn-engine
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS VQArchiveKit LIBRARY DESTINATION ${BRENN_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/org.brennapp.BrennApp.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/org.brennapp.BrennApp.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
