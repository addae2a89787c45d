# What `cmake --install` puts in place: the program, Hushwell with its public header, and the desktop entry
# and icon through which a desktop opens sip: links in the phone. The program carries its settings, texts
# and skin built in, and finds Hushwell beside itself in the prefix, so it runs without the build tree.
include(GNUInstallDirs)

file(RELATIVE_PATH ringwell_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ringwell PROPERTIES INSTALL_RPATH "$ORIGIN/${ringwell_bin_to_lib}")

install(TARGETS ringwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS hushwell LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/echo/hushwell.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/ringwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/ringwell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
