# The Debian package: `cpack -G DEB` in the build folder (or the `package` target) makes
# kiuvola2004_VERSION_ARCH.deb, laid out under /usr as Debian's games are.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiuvola2004)
set(CPACK_PACKAGE_VENDOR "Kiuvola 2004 developers")
set(CPACK_PACKAGE_CONTACT "Kiuvola 2004 developers <maintainers@kiuvola.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sauna game: keep the heat, swing the whisk, go for a swim")
set(CPACK_PACKAGE_DESCRIPTION
"Kiuvola 2004 is a small single-player keyboard game set in a Finnish sauna.

Throw water on the stove to keep the heat from 60 to 110 degrees while the
sauna cools at random, keep the three-unit bucket filled, and swing the birch
whisk to score. Pass the round's target and the bather runs off for a swim in
the lake; the next round asks for more points.

The game runs in one 800 x 600 window and is played with the keyboard alone.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Everything but the plain install's launcher: the game, the launcher in /usr/games and the
# package's documentation (cmake/install.cmake), as one package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};game;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};package;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries' packages from dpkg-shlibdeps, and the readouts' font, which is opened by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# libdecor draws the window's title bar on Wayland desktops that leave it to the program (GNOME),
# and only with its plugin, which libdecor itself merely recommends.
# On Wayland the Vulkan loader and a driver with Wayland surfaces let SDL make the window without
# loading OpenGL, which the game does not draw with (platform/window.cpp).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo, libvulkan1, mesa-vulkan-drivers")

include(CPack)
