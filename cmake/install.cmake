# Installation: the game with its pictures and sounds, a launcher, a desktop entry and icons.
#
# The game finds pics/, sounds/ and icon/ beside its real executable, so all of it goes together
# into lib/kiuvola2004/. The launcher in bin/ is a relative symlink: the game resolves links to
# find its folder, and a relative link keeps the prefix movable (DESTDIR staging included).
include(GNUInstallDirs)

# Not CMAKE_INSTALL_LIBDIR: the program's own folder is lib/kiuvola2004 on every system, never a
# multiarch one.
set(KIUVOLA_INSTALL_DIR "lib/kiuvola2004")

install(TARGETS kiuvola2004 RUNTIME DESTINATION "${KIUVOLA_INSTALL_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/pics" "${PROJECT_SOURCE_DIR}/assets/sounds"
        DESTINATION "${KIUVOLA_INSTALL_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004-32.bmp"
        DESTINATION "${KIUVOLA_INSTALL_DIR}/icon")

# The link's target is the path from bin/ to the executable, whatever the two folders are called.
file(RELATIVE_PATH KIUVOLA_LAUNCHER_TARGET "/${CMAKE_INSTALL_BINDIR}"
     "/${KIUVOLA_INSTALL_DIR}/kiuvola2004")
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  message(STATUS \"Installing: \${bindir}/kiuvola2004 -> ${KIUVOLA_LAUNCHER_TARGET}\")
  file(CREATE_LINK \"${KIUVOLA_LAUNCHER_TARGET}\" \"\${bindir}/kiuvola2004\" SYMBOLIC)
")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/kiuvola2004.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004-48.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps"
        RENAME kiuvola2004.png)
