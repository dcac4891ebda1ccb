# `cpack -G DEB` in a release build makes two packages: `orvenna`, the desktop program,
# and `orvenna-server`, the backend with its systemd unit. Paths are Debian's: the
# program's own library in /usr/lib/orvenna, the unit in /lib/systemd/system, the
# settings in /etc/orvenna.
include(GNUInstallDirs)

set(ORVENNA_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# The program finds its library (and the Vosk library shipped beside it) in /usr/lib/orvenna.
set_target_properties(Orvenna PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/orvenna")
install(TARGETS Orvenna RUNTIME DESTINATION bin COMPONENT program)
install(TARGETS app LIBRARY DESTINATION lib/orvenna COMPONENT program)
install(FILES ${ORVENNA_PACKAGING}/orvenna.desktop DESTINATION share/applications COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/assets/branding/orvenna_logo.png
    DESTINATION share/icons/hicolor/512x512/apps RENAME orvenna.png COMPONENT program)
set(ORVENNA_VOSK_LIBRARY /usr/local/lib/orvenna/libvosk.so CACHE FILEPATH "Vosk library the program package ships, when it exists")
if(EXISTS ${ORVENNA_VOSK_LIBRARY})
    install(FILES ${ORVENNA_VOSK_LIBRARY} DESTINATION lib/orvenna COMPONENT program)
endif()

install(TARGETS orvenna-server RUNTIME DESTINATION bin COMPONENT server)
install(FILES ${ORVENNA_PACKAGING}/orvenna-server.service DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${ORVENNA_PACKAGING}/server.env DESTINATION /etc/orvenna COMPONENT server)

# Each package's changelog and copyright, as Debian expects them.
foreach(package orvenna orvenna-server)
    set(docs ${PROJECT_BINARY_DIR}/package-docs/${package})
    file(MAKE_DIRECTORY ${docs})
    file(READ ${ORVENNA_PACKAGING}/debian/changelog changelog)
    string(REPLACE "orvenna (" "${package} (" changelog "${changelog}")
    file(WRITE ${docs}/changelog "${changelog}")
    execute_process(COMMAND gzip -9nf ${docs}/changelog)
    set(component program)
    if(package STREQUAL orvenna-server)
        set(component server)
    endif()
    install(FILES ${docs}/changelog.gz ${ORVENNA_PACKAGING}/debian/copyright
        DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

# The conffile list of the server package.
file(WRITE ${PROJECT_BINARY_DIR}/package-control/conffiles "/etc/orvenna/server.env\n")
foreach(script postinst prerm postrm)
    configure_file(${ORVENNA_PACKAGING}/debian/server-${script} ${PROJECT_BINARY_DIR}/package-control/${script}
        COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvenna developers")
set(CPACK_PACKAGE_CONTACT "The Orvenna developers <dev@orvenna.example.it>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# dpkg-shlibdeps finds the program's own library in the package being made.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/app/shell)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME orvenna)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "Dining room and kitchen of a restaurant\nThe desktop program of Orvenna: orders at the tables, by hand or by voice,\nthe kitchen's live board, and the owner's menu, tables, staff and settings.\nIt connects to an orvenna-server on the restaurant's network or hosted.")
# What the program loads at run time, which no library link names.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "avahi-utils, qt6-speech-speechd-plugin, xdg-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME orvenna-server)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Backend of the Orvenna restaurant program\nSign-in, the data of each restaurant, its server functions and the live\nfeeds of orders, over one HTTP and WebSocket port, on SQLite or PostgreSQL.\nRuns as the orvenna-server systemd service.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "avahi-utils")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql, nginx")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/package-control/conffiles ${PROJECT_BINARY_DIR}/package-control/postinst
    ${PROJECT_BINARY_DIR}/package-control/prerm ${PROJECT_BINARY_DIR}/package-control/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
