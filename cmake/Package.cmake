# Installation under /opt/ferrovane and the Debian package (cpack -G DEB, or
# `cmake --build build --target package`). The installed folder is the same program folder
# as build/dist; it belongs to root, so the dock keeps its settings and logs per user.
include(GNUInstallDirs)

set(FERROVANE_INSTALL_DIR /opt/ferrovane)
set(package_dir ${CMAKE_SOURCE_DIR}/tools/package)

foreach(program Ferrovane Novalit)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${FERROVANE_INSTALL_DIR})
  endif()
endforeach()
if(TARGET Tagwright)
  install(TARGETS Tagwright LIBRARY DESTINATION ${FERROVANE_INSTALL_DIR})
endif()
foreach(f ${dist_files})
  install(FILES ${f} DESTINATION ${FERROVANE_INSTALL_DIR})
endforeach()

install(FILES ${package_dir}/ferrovane.desktop DESTINATION share/applications)
install(FILES ${package_dir}/ferrovane.svg DESTINATION share/icons/hicolor/scalable/apps)
# `ferrovane` on the PATH starts the host from its folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
file(CREATE_LINK ${FERROVANE_INSTALL_DIR}/Ferrovane ${CMAKE_BINARY_DIR}/package/ferrovane
     SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/package/ferrovane DESTINATION bin)

# Debian's documentation files: copyright, a compressed changelog, lintian's overrides.
set(FERROVANE_DEB_VERSION ${PROJECT_VERSION})
string(TIMESTAMP FERROVANE_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${package_dir}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/package/ferrovane.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${package_dir}/ferrovane.1 > ${CMAKE_BINARY_DIR}/package/ferrovane.1.gz
  DEPENDS ${package_dir}/ferrovane.1)
add_custom_target(ferrovane_package_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz ${CMAKE_BINARY_DIR}/package/ferrovane.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/ferrovane.1.gz DESTINATION share/man/man1)
install(FILES ${package_dir}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION share/doc/ferrovane)
install(FILES ${package_dir}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME ferrovane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local print dock for browser-based business applications")
set(CPACK_PACKAGE_DESCRIPTION
    "Ferrovane (Orvane扩展坞) lets web pages of a business application print
labels silently, preview them or open them in a label designer on the
user's PC. A tray program serves HTTP on 127.0.0.1; the label plug-in
fetches label formats from the business web server, fills them with the
request's data and prints them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ferrovane developers <developers@ferrovane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt's platform plug-ins, the fonts the engine maps the
# formats' fonts to (Noto CJK for the Chinese fonts, Liberation for Arial, Times and Courier,
# Wine's Tahoma, DejaVu for Verdana), and the CUPS client tools used to list printers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-noto-cjk, fonts-liberation2, fonts-wine, fonts-dejavu-core, cups-client")
# Qt's own Chinese texts for the print dialog and the buttons of boxes and the preview.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
