# What `cmake --install` puts in place: the program and its modules, Hushwell with its public header, and the
# desktop entry and icon through which a desktop opens sip: links in the phone. The program carries its
# settings, texts and skin built in, and finds Hushwell and its modules beside itself in the prefix, so it
# runs without the build tree.
include(GNUInstallDirs)

file(RELATIVE_PATH ringwell_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ringwell PROPERTIES INSTALL_RPATH "$ORIGIN/${ringwell_bin_to_lib}")

install(TARGETS ringwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS hushwell LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The modules that the program loads when it first shows a window or makes a web request, in a folder of
# its own that the program finds from where it is.
install(TARGETS ringwell_window_module ringwell_http_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ringwell)
install(FILES ${PROJECT_SOURCE_DIR}/src/echo/hushwell.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/ringwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/ringwell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
