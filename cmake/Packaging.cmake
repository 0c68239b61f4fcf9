# The Debian package: `cmake --build BUILD --target package` makes
# halvera_<version>_amd64.deb from the install rules, with the project's one
# version. Its dependencies are worked out from the programs' libraries
# (dpkg-shlibdeps), plus the CJK font the Chinese menus are drawn with. The
# MIME, desktop-entry and icon caches are refreshed by Debian's own triggers,
# so the package carries no maintainer scripts.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvera)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halvera")
set(CPACK_PACKAGE_CONTACT "Halvera maintainers <maintainers@halvera.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for digital video recorder recordings (.ifv)")
set(CPACK_PACKAGE_DESCRIPTION
    "Halvera plays the recordings of a digital video recorder: .ifv files in the
custommp4 container, holding H.264 video and IMA ADPCM voice. It steps frame
by frame, plays at eight rates forward, shows the picture full screen, takes
snapshots and prints them.
.
The package also holds halvera-export (MP4, Matroska or WAV), halvera-probe
and halvera-recinfo (descriptions of recordings and their damage) and a
thumbnailer that gives file managers previews of recordings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install runs under DESTDIR, so that it leaves the caches to the
# package's triggers.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE halvera_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(halvera_deb_arch)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${halvera_deb_arch})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
# Qt finds its Wayland platform plugin at run time; the library check
# cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package's documentation folder: the copyright
# file and a compressed changelog.
set(halvera_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/halvera)
set(halvera_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
set(halvera_changelog_gz ${halvera_changelog}.gz)
configure_file(${PROJECT_SOURCE_DIR}/desktop/changelog.in ${halvera_changelog} @ONLY)
add_custom_command(
  OUTPUT ${halvera_changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" _ ${halvera_changelog} ${halvera_changelog_gz}
  DEPENDS ${halvera_changelog}
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${halvera_changelog_gz})
install(FILES ${halvera_changelog_gz} DESTINATION ${halvera_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/desktop/copyright DESTINATION ${halvera_doc_dir})

include(CPack)
