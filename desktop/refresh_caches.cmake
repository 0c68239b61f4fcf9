# Run by `cmake --install`: refreshes the MIME, desktop-entry and icon
# caches under the install prefix. Skipped for staged installs (DESTDIR),
# whose packages refresh the caches when they are unpacked.
if(NOT "$ENV{DESTDIR}" STREQUAL "" OR NOT DEFINED halvera_datadir)
  return()
endif()
if(IS_ABSOLUTE "${halvera_datadir}")
  set(halvera_share "${halvera_datadir}")
else()
  set(halvera_share "${CMAKE_INSTALL_PREFIX}/${halvera_datadir}")
endif()
find_program(update_mime_database update-mime-database)
if(update_mime_database AND IS_DIRECTORY "${halvera_share}/mime/packages")
  message(STATUS "Refreshing the MIME database in ${halvera_share}/mime")
  execute_process(COMMAND ${update_mime_database} "${halvera_share}/mime")
endif()
find_program(update_desktop_database update-desktop-database)
if(update_desktop_database AND IS_DIRECTORY "${halvera_share}/applications")
  execute_process(COMMAND ${update_desktop_database} -q "${halvera_share}/applications")
endif()
# The theme is looked through without a cache; a cache that exists must
# learn of the new icon.
find_program(gtk_update_icon_cache gtk-update-icon-cache)
if(gtk_update_icon_cache AND EXISTS "${halvera_share}/icons/hicolor/icon-theme.cache")
  execute_process(COMMAND ${gtk_update_icon_cache} -q -t -f "${halvera_share}/icons/hicolor")
endif()
