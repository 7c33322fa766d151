# The Debian package of the app, the command line and the resource bundle (`make package`: cpack
# in the build folder, stripping the debug information out of the binaries it ships).
set(CPACK_PACKAGE_NAME korvanedock)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KorvaneDock maintainers")
set(CPACK_PACKAGE_CONTACT "KorvaneDock maintainers <maintainers@users.noreply.c-seed-ffb4ea93.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "KorvaneDock reads public security sources every 15 minutes (known exploited vulnerabilities, \
critical CVEs with EPSS scores, breach notices, ransomware claims, news and social feeds), groups \
the items that describe the same incident, scores each incident and shows the result in the \
system tray: a coloured dot with a count, a popover with the incidents and a searchable 30-day \
history, and desktop notifications for Critical incidents. The korvane command reads and changes \
the same data from a terminal and can run as a headless monitor. No account, no API key, no \
telemetry.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binaries link, found by dpkg-shlibdeps; then what they load at run time:
# Qt's X11 platform plugin, the CA certificates for HTTPS and the sounds the alerts play.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop")
# The bash completion cli/ installs under share/bash-completion is loaded by that package; zsh
# reads share/zsh/vendor-completions by itself.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
