# What `cmake --install` puts in place: the programs (the login helper next to the
# application, where each looks for the other, and the companions), the archive library
# in a private folder, the desktop entries, the thumbnailer entry and the icon. A user
# installs into ~/.local or /usr/local with CMAKE_INSTALL_PREFIX (see the README).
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

# The thumbnailer and its entry. The desktops look for thumbnailer entries in every data
# folder, but GNOME runs thumbnailers in a sandbox that sees /usr only: installed
# elsewhere (~/.local), the entry is found and the program is not.
install(TARGETS VQThumbnailExtension RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/resources/thumbnailers/org.brennapp.BrennApp.thumbnailer"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(CODE [[
    if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr(/|$)")
        message(STATUS "The thumbnailer works system-wide only: GNOME runs it in a sandbox "
                       "that sees /usr alone, and ${CMAKE_INSTALL_PREFIX} is not under /usr.")
    endif()
]])

# The previewer finds the archive library as the application does, and the file managers
# offer its entry under "Open With" for archives (it is hidden from the menus).
set_target_properties(VQPreviewExtension PROPERTIES INSTALL_RPATH "$ORIGIN/${brenn_bin_to_lib}")
install(TARGETS VQPreviewExtension RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/org.brennapp.BrennApp.Preview.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
