# Installation: the game with its pictures and sounds, a launcher, a desktop entry, icons, the
# software-centre metadata, the catalogues of both languages and the manual pages.
#
# The game finds pics/, sounds/ and icon/ beside its real executable, so all of it goes together
# into lib/kiuvola2004/. The launcher is a relative symlink: the game resolves links to find its
# folder, and a relative link keeps the prefix movable (DESTDIR staging included).
#
# Where the launcher goes is fixed here, when configuring: KIUVOLA_LAUNCHER_DIR (bin/ unless told
# otherwise) for `cmake --install`, and games/ in the Debian package, as Debian's games have it.
# The two are separate install components; the package's own is left out of a plain install and
# taken in by CPack (cmake/package.cmake), together with the Debian documentation files.
include(GNUInstallDirs)

set(KIUVOLA_LAUNCHER_DIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Where `cmake --install` puts the kiuvola2004 launcher, relative to the prefix")
set(KIUVOLA_PACKAGE_LAUNCHER_DIR "games")

# Not CMAKE_INSTALL_LIBDIR: the program's own folder is lib/kiuvola2004 on every system, never a
# multiarch one.
set(KIUVOLA_INSTALL_DIR "lib/kiuvola2004")

# What every install has, component "game".
install(TARGETS kiuvola2004 RUNTIME DESTINATION "${KIUVOLA_INSTALL_DIR}" COMPONENT game)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/pics" "${PROJECT_SOURCE_DIR}/assets/sounds"
        DESTINATION "${KIUVOLA_INSTALL_DIR}" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004-32.bmp"
        DESTINATION "${KIUVOLA_INSTALL_DIR}/icon" COMPONENT game)

install(FILES "${PROJECT_SOURCE_DIR}/packaging/fi.kiuvola.Kiuvola2004.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/fi.kiuvola.Kiuvola2004.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/kiuvola2004-48.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps"
        RENAME kiuvola2004.png COMPONENT game)

# The catalogues, in the system's folder for them. The game finds that folder from its own: by
# a relative path, so that the prefix stays movable, unless an absolute one was asked for.
foreach(catalogue IN LISTS KIUVOLA_CATALOGUES)
  get_filename_component(folder "${catalogue}" DIRECTORY)
  install(FILES "${KIUVOLA_LOCALE_BUILD_DIR}/${catalogue}"
          DESTINATION "${CMAKE_INSTALL_LOCALEDIR}/${folder}" COMPONENT game)
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LOCALEDIR}")
  set(KIUVOLA_INSTALLED_LOCALE "${CMAKE_INSTALL_LOCALEDIR}")
else()
  file(RELATIVE_PATH KIUVOLA_INSTALLED_LOCALE "/${KIUVOLA_INSTALL_DIR}" "/${CMAKE_INSTALL_LOCALEDIR}")
endif()
target_compile_definitions(kiuvola_language PRIVATE
  KIUVOLA_INSTALLED_LOCALE="${KIUVOLA_INSTALLED_LOCALE}")

# The manual page, compressed as Debian wants it: at the best level, with no name or time stamp,
# so that two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
# The English one, and the Finnish one in the Finnish manual's folder.
set(KIUVOLA_MANPAGE "${PROJECT_BINARY_DIR}/kiuvola2004.6.gz")
set(KIUVOLA_MANPAGE_FI "${PROJECT_BINARY_DIR}/fi/kiuvola2004.6.gz")
add_custom_command(OUTPUT "${KIUVOLA_MANPAGE}"
  COMMAND "${GZIP_PROGRAM}" -9 -n -c "${PROJECT_SOURCE_DIR}/docs/kiuvola2004.6" > "${KIUVOLA_MANPAGE}"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/kiuvola2004.6"
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT "${KIUVOLA_MANPAGE_FI}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/fi"
  COMMAND "${GZIP_PROGRAM}" -9 -n -c "${PROJECT_SOURCE_DIR}/docs/kiuvola2004.fi.6" > "${KIUVOLA_MANPAGE_FI}"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/kiuvola2004.fi.6"
  COMMENT "Compressing the Finnish manual page")
add_custom_target(kiuvola_manpage ALL DEPENDS "${KIUVOLA_MANPAGE}" "${KIUVOLA_MANPAGE_FI}")
install(FILES "${KIUVOLA_MANPAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
install(FILES "${KIUVOLA_MANPAGE_FI}" DESTINATION "${CMAKE_INSTALL_MANDIR}/fi/man6" COMPONENT game)

# A launcher: the relative path from its folder to the executable, whatever the folders are called.
function(kiuvola_install_launcher dir component)
  file(RELATIVE_PATH target "/${dir}" "/${KIUVOLA_INSTALL_DIR}/kiuvola2004")
  set(options "")
  if(ARGN)
    set(options ${ARGN})
  endif()
  install(CODE "
    set(launcherdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
    file(MAKE_DIRECTORY \"\${launcherdir}\")
    message(STATUS \"Installing: \${launcherdir}/kiuvola2004 -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${launcherdir}/kiuvola2004\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${launcherdir}/kiuvola2004\")
  " COMPONENT ${component} ${options})
endfunction()

kiuvola_install_launcher("${KIUVOLA_LAUNCHER_DIR}" launcher)
kiuvola_install_launcher("${KIUVOLA_PACKAGE_LAUNCHER_DIR}" package EXCLUDE_FROM_ALL)

# The package's documentation: the machine-readable copyright and the Debian changelog.
set(KIUVOLA_CHANGELOG "${PROJECT_BINARY_DIR}/changelog.Debian.gz")
add_custom_command(OUTPUT "${KIUVOLA_CHANGELOG}"
  COMMAND "${GZIP_PROGRAM}" -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog.Debian" > "${KIUVOLA_CHANGELOG}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog.Debian"
  COMMENT "Compressing the Debian changelog")
add_custom_target(kiuvola_changelog ALL DEPENDS "${KIUVOLA_CHANGELOG}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${KIUVOLA_CHANGELOG}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kiuvola2004" COMPONENT package EXCLUDE_FROM_ALL)

# `cmake --build build --target uninstall` takes back what `cmake --install build` put down, by
# the list the install wrote (install_manifest.txt), the launcher included.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -P "${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Removing the installed files listed in install_manifest.txt")
